// The page's side of the browser back end (src/hosts/web/web_host.cpp): the
// canvas, the key queue and the one waiter that a waiting program sleeps in,
// fullscreen, the phone keyboard and its key row, paste, the console's text
// for screen readers and the clipboard, and the line below the picture that
// says when the program has ended or could not start. Keys are queued as they
// come (code, key, modifiers); the program turns them into PC codes with the
// shared key map. kalvendo-load.js loads the program and starts it.
// The screen's language: ?lang=en or ?lang=ru, else the switch's remembered
// choice, else Russian. Tests may fix today's date and the random seed:
// ?date=YYYY-MM-DD&seed=N.
'use strict';

const KalvendoPage = (() => {
  const params = new URLSearchParams(location.search);
  const fixedSeed = params.has('seed') ? Number(params.get('seed')) >>> 0 : null;

  // The test date as year * 10000 + month * 100 + day; null when not given.
  function testDate() {
    if (!params.has('date')) return null;
    const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(params.get('date'));
    const [year, month, day] = match ? match.slice(1).map(Number) : [0, 0, 0];
    const date = new Date(2000, month - 1, day);
    date.setFullYear(year);
    if (!match || date.getMonth() !== month - 1 || date.getDate() !== day) return undefined;
    return year * 10000 + month * 100 + day;
  }
  const fixedDate = testDate();

  // The switch's choice is kept in the browser; storage may be refused
  // (privacy settings), and then the address carries it instead.
  const languageKey = 'kalvendo.language';
  function storedLanguage() {
    try {
      return localStorage.getItem(languageKey);
    } catch (error) {
      return null;
    }
  }
  function storeLanguage(chosen) {
    try {
      localStorage.setItem(languageKey, chosen);
      return true;
    } catch (error) {
      return false;
    }
  }
  // Any other code is the program's own screen, Russian.
  const asked = params.has('lang') ? params.get('lang') : storedLanguage();
  let language = asked === 'en' ? 'en' : 'ru';

  const canvas = document.getElementById('picture');
  const strip = document.getElementById('strip');
  const keyboard = document.getElementById('keyboard');
  const status = document.getElementById('status');
  const again = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');
  const copyButton = document.getElementById('copy');
  const live = document.getElementById('console-text');
  const languageButtons = document.querySelectorAll('#languages button');
  document.getElementById('screen').hidden = false;
  document.getElementById('bar').hidden = false;

  let context = null;
  let stripContext = null;
  // The canvas row and column of the strip while it is shown (row -1 when not).
  let stripFirst = -1;
  let stripLeft = 0;
  let stripAllowed = false;  // set on each fit: reading the layout on each blink costs more
  // The last rows put, as an image over the program's memory, to be put
  // again without a new object each blink; a grown memory is a new buffer.
  let lastImage = null;
  let lastOffset = -1;
  const keys = [];
  let waiter = null;
  let timer = 0;
  let resized = true;
  let running = false;
  let terminalText = '';
  let consoleText = '';
  let lastPointer = 'mouse';

  const page = {
    state: 'loading',  // loading, running, ended or failed
    exitStatus: null,
    frames: 0,         // canvas updates, for tests and measurements
    firstFrameMs: null,
  };

  // The program resumes after the handler that woke it, as a promise's
  // would, without a new promise or closure for each blink.
  let resuming = null;
  let resumeValue = 0;
  function resumeProgram() {
    const resume = resuming;
    resuming = null;
    resume(resumeValue);
  }
  function wake(value) {
    const resume = waiter;
    if (!resume) return;
    waiter = null;
    clearTimeout(timer);
    timer = 0;
    resuming = resume;
    resumeValue = value;
    queueMicrotask(resumeProgram);
  }

  function timedOut() {
    wake(0);
  }

  function queue(code, key, mods) {
    keys.push({code, key, mods});
    wake(1);
  }

  function setState(state, text) {
    page.state = state;
    document.body.dataset.state = state;
    status.textContent = text;
    again.hidden = state !== 'ended' && state !== 'failed';
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }

  function copyText() {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(consoleText).catch(() => {});
    }
  }

  const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock',
                                'NumLock', 'ScrollLock', 'Fn', 'Hyper', 'Super']);

  window.addEventListener('keydown', (event) => {
    if (event.code === 'F11' || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    // The browser's own shortcuts (Cmd on a Mac), Tab as on any page, and
    // the page's own buttons while they have the focus stay the browser's.
    const onControl = event.target instanceof Element && event.target.closest('button') &&
                      !(page.state === 'ended' && event.target === again);
    if (event.metaKey || event.key === 'Tab' || onControl) return;
    if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process' ||
        event.key === 'Dead' || modifierKeys.has(event.key)) {
      return;  // a virtual keyboard or an input method: its text comes as input below
    }
    if (page.state === 'ended') {
      // Any plain key starts again; browser shortcuts (Ctrl, Alt) stay theirs.
      if (!event.repeat && !event.ctrlKey && !event.altKey) {
        event.preventDefault();
        start();
      }
      return;
    }
    if (!running) return;
    // Ctrl+V and Shift+Insert: the browser's paste event brings the text.
    if ((event.ctrlKey && !event.altKey && !event.shiftKey && event.code === 'KeyV') ||
        (event.shiftKey && !event.ctrlKey && event.code === 'Insert')) {
      return;
    }
    if (event.ctrlKey && !event.shiftKey && event.code === 'Insert') {
      event.preventDefault();
      copyText();
      return;
    }
    // AltGr (Ctrl+Alt on some systems) types characters; it is neither.
    const altGraph = event.getModifierState('AltGraph');
    const numLock = event.getModifierState('NumLock') ||
                    (event.code.startsWith('Numpad') && /^[0-9.,]$/.test(event.key));
    queue(event.code, event.key,
          (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGraph ? 2 : 0) |
              (event.altKey && !altGraph ? 4 : 0) | (numLock ? 8 : 0));
    event.preventDefault();
  }, true);

  window.addEventListener('paste', (event) => {
    if (!running) return;
    event.preventDefault();
    // The program types the first line's characters that code page 866 has.
    queue('Paste', event.clipboardData ? event.clipboardData.getData('text/plain') : '', 0);
  }, true);

  // The phone keyboard types into the hidden input. It always holds one
  // space, so that Backspace has something to delete and shows as input.
  // An input method's text counts only once it is committed.
  const sentinel = ' ';
  function resetKeyboard() {
    keyboard.value = sentinel;
    keyboard.setSelectionRange(sentinel.length, sentinel.length);
  }
  function takeKeyboardText() {
    const value = keyboard.value;
    resetKeyboard();
    if (!running) return;
    if (value.length < sentinel.length) {
      queue('Backspace', 'Backspace', 0);
      return;
    }
    for (const ch of value.startsWith(sentinel) ? value.slice(sentinel.length) : value) {
      if (ch === '\n' || ch === '\r') {
        queue('Enter', 'Enter', 0);
      } else {
        queue('', ch, 0);
      }
    }
  }
  keyboard.addEventListener('input', (event) => {
    if (!event.isComposing) takeKeyboardText();
  });
  keyboard.addEventListener('compositionend', takeKeyboardText);
  resetKeyboard();

  canvas.addEventListener('pointerdown', (event) => {
    lastPointer = event.pointerType;
    if (lastPointer === 'touch' || lastPointer === 'pen') document.body.dataset.touch = '';
  });
  canvas.addEventListener('click', () => {
    if (page.state === 'ended') start();
    if (lastPointer === 'touch' || lastPointer === 'pen') {
      keyboard.focus();
      resetKeyboard();
    } else {
      canvas.focus();
    }
  });

  // Esc and Enter, which on-screen keyboards lack; pressing them leaves the
  // focus (and so the phone's keyboard) where it was.
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (page.state === 'ended') {
        start();
      } else if (running) {
        queue(button.dataset.key, button.dataset.key, 0);
      }
    });
  }

  // The canvas's size in device pixels, exactly as the browser lays it out:
  // a backing store of that size is shown pixel for pixel, never resampled.
  let deviceSize = null;
  function measuredSize() {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    return [Math.round(box.width * ratio), Math.round(box.height * ratio)];
  }
  const observer = new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    const box = entry.devicePixelContentBoxSize;
    const cssWidth = entry.contentRect.width;
    // Under device emulation the box comes in CSS pixels while the page is
    // told of more device pixels: then measure.
    const emulated = box && window.devicePixelRatio > 1 && box[0].inlineSize <= Math.ceil(cssWidth);
    deviceSize = box && !emulated ? [box[0].inlineSize, box[0].blockSize] : measuredSize();
    resized = true;
    wake(1);
  });
  try {
    observer.observe(canvas, {box: 'device-pixel-content-box'});
  } catch (error) {  // browsers that do not know that box
    observer.observe(canvas);
  }

  fullscreenButton.addEventListener('click', toggleFullscreen);
  copyButton.addEventListener('click', () => {
    copyText();
    canvas.focus();  // back to typing, as after the fullscreen button
  });
  again.addEventListener('click', () => {
    if (page.state === 'failed') {
      location.reload();
    } else if (page.state === 'ended') {
      start();
    }
  });

  // What text mode wrote (a run-time error report), on one line.
  function terminalReport() {
    return terminalText.replace(/\s+/g, ' ').trim();
  }

  function showLanguage() {
    // The console's text is read out in the screen's language.
    document.documentElement.lang = language;
    for (const button of languageButtons) {
      button.setAttribute('aria-pressed', String(button.dataset.lang === language));
    }
  }
  showLanguage();

  // A new language starts the program again at once, the pass begun
  // dropped: an ended program here, a running one by reloading the page,
  // as a suspended run cannot be stopped from outside.
  function chooseLanguage(chosen) {
    const stored = storeLanguage(chosen);
    if (chosen === language) return;
    if (stored) {
      params.delete('lang');
    } else {
      params.set('lang', chosen);
    }
    const query = params.toString();
    const address = location.pathname + (query ? '?' + query : '') + location.hash;
    history.replaceState(history.state, '', address);
    if (page.state === 'ended') {
      language = chosen;
      showLanguage();
      start();
    } else {
      location.reload();
    }
  }
  for (const button of languageButtons) {
    button.addEventListener('click', () => chooseLanguage(button.dataset.lang));
  }

  function start() {
    keys.length = 0;
    terminalText = '';
    page.exitStatus = null;
    running = true;
    setState('running', '');
    canvas.focus();
    const run = Module.ccall('kalvendo_run', 'number', ['string'], [language], {async: true});
    run.then((exitStatus) => {
      running = false;
      page.exitStatus = exitStatus;
      const report = terminalReport();
      setState('ended', 'Kalvendo has ended with exit status ' + exitStatus + '.' +
                            (report ? ' ' + report : '') + ' Press any key to start again.');
      again.focus();
    }, (error) => {
      running = false;
      setState('failed', 'Kalvendo stopped on an error: ' + error + '. ' + terminalReport());
    });
  }

  // Rows that change alone and are small (the blinking prompt, a line being
  // typed) go to a strip canvas of their own over the picture, so the big
  // canvas is not repainted for them; the strip is drawn into the picture
  // when other rows change. Only where CSS pixels are whole device pixels.
  function stripFits(first, count) {
    return stripAllowed && count * 8 <= canvas.height && first + count <= canvas.height;
  }
  function flushStrip() {
    if (stripFirst < 0) return;
    context.drawImage(strip, stripLeft, stripFirst);
    strip.hidden = true;
    stripFirst = -1;
  }
  function putStrip(image, first, count, left, columns) {
    if (first !== stripFirst || count !== strip.height || left !== stripLeft ||
        columns !== strip.width) {
      flushStrip();
      const ratio = window.devicePixelRatio || 1;
      strip.width = columns;
      strip.height = count;
      strip.style.left = left / ratio + 'px';
      strip.style.top = first / ratio + 'px';
      strip.style.width = columns / ratio + 'px';
      strip.style.height = count / ratio + 'px';
      // Desynchronised as the picture: about a third less per blink than a
      // strip that waits for the page's frame.
      stripContext = stripContext || strip.getContext('2d', {alpha: false, desynchronized: true});
      stripFirst = first;
      stripLeft = left;
    }
    stripContext.putImageData(image, -left, 0, left, 0, columns, count);
    // Even an unchanged value costs a style check, each blink.
    if (strip.hidden) strip.hidden = false;
  }

  Object.assign(page, {
    fail(reason, advice) {
      if (page.state === 'failed') return;
      running = false;
      again.textContent = 'Reload';
      setState('failed', 'Kalvendo could not start: ' + reason + '. ' + advice);
    },
    start,
    // An empty reason when the canvas can be drawn on.
    openDisplay() {
      // Desynchronised: the canvas's changes skip the page's frame
      // commit, which halves what each blink of the prompt costs.
      context = context || canvas.getContext('2d', {alpha: false, desynchronized: true});
      return context ? '' : 'this browser gives the page no 2D canvas';
    },
    fitCanvas() {
      const [width, height] = (deviceSize || measuredSize()).map((size) => Math.max(1, size));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const ratio = window.devicePixelRatio || 1;
      stripAllowed = Number.isInteger(ratio) && width === canvas.clientWidth * ratio;
      strip.hidden = true;
      stripFirst = -1;
      resized = false;
      return [width, height];
    },
    // count rows of width pixels (RGBA) at offset in memory, for canvas
    // rows from first; of them only columns left..left+columns-1 changed.
    putRows(memory, offset, width, first, count, left, columns) {
      if (!lastImage || lastOffset !== offset || lastImage.width !== width ||
          lastImage.height !== count || lastImage.data.buffer !== memory) {
        lastImage = new ImageData(new Uint8ClampedArray(memory, offset, width * count * 4), width, count);
        lastOffset = offset;
      }
      const image = lastImage;
      if (stripFits(first, count)) {
        putStrip(image, first, count, left, columns);
      } else {
        flushStrip();
        context.putImageData(image, 0, first, left, 0, columns, count);
      }
      if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
      page.frames++;
    },
    // The console's rows as text: one element a row in the live region, and
    // only the rows that changed are replaced, so each is read out once.
    showText(text) {
      consoleText = text;
      const rows = text ? text.split('\n') : [];
      while (live.children.length < rows.length) live.append(document.createElement('div'));
      while (live.children.length > rows.length) live.lastChild.remove();
      rows.forEach((row, i) => {
        if (live.children[i].textContent !== row) live.children[i].textContent = row;
      });
    },
    takeKey() {
      return keys.shift();
    },
    takeResize() {
      const was = resized;
      resized = false;
      return was;
    },
    // Keeps resume (the suspended program's) for the next key, resize or
    // the timeout, whichever comes first.
    wait(timeoutMs, resume) {
      waiter = resume;
      if (timeoutMs >= 0) timer = setTimeout(timedOut, timeoutMs);
    },
    today() {
      if (fixedDate) return fixedDate;
      const now = new Date();
      return now.getFullYear() * 10000 + (now.getMonth() + 1) * 100 + now.getDate();
    },
    seed() {
      if (fixedSeed !== null) return fixedSeed;
      return (Date.now() * 1000 + Math.floor((performance.now() * 1000) % 1000)) % 4294967296;
    },
    terminalWrite(text) {
      terminalText += text;
    },
  });

  if (fixedDate === undefined) {
    page.fail('the test date ?date=' + params.get('date') + ' is not a day written YYYY-MM-DD',
              'Give a real day, such as ?date=2026-12-22, or leave it out for today.');
  }
  return page;
})();
