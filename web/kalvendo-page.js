// The page's side of the browser back end (src/hosts/web/web_host.cpp): the
// canvas, the key queue and the one waiter that a waiting program sleeps in,
// fullscreen, the phone keyboard, and the line below the picture that says
// when the program has ended. Keys are queued as they come (code, key,
// modifiers); the program turns them into PC codes with the shared key map.
// Tests may fix today's date and the random seed: ?date=YYYY-MM-DD&seed=N.
'use strict';

const KalvendoPage = (() => {
  const params = new URLSearchParams(location.search);
  const fixedDate = /^(\d{4})-(\d{2})-(\d{2})$/.exec(params.get('date') || '');
  const fixedSeed = params.has('seed') ? Number(params.get('seed')) >>> 0 : null;

  const canvas = document.getElementById('picture');
  const keyboard = document.getElementById('keyboard');
  const status = document.getElementById('status');
  const again = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');

  let context = null;
  const keys = [];
  let waiter = null;
  let timer = 0;
  let resized = true;
  let running = false;
  let terminalText = '';
  let lastPointer = 'mouse';

  const page = {
    state: 'loading',  // loading, running, ended or failed
    exitStatus: null,
    frames: 0,         // canvas updates, for tests and measurements
    firstFrameMs: null,
  };

  function wake(value) {
    const resolve = waiter;
    if (!resolve) return;
    waiter = null;
    clearTimeout(timer);
    timer = 0;
    resolve(value);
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

  const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock',
                                'NumLock', 'ScrollLock', 'Fn', 'Hyper', 'Super']);

  window.addEventListener('keydown', (event) => {
    if (event.code === 'F11' || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    // The browser's own shortcuts (Cmd on a Mac) and the page's buttons once
    // the program has ended stay the browser's.
    if (!running || event.metaKey) return;
    // A virtual keyboard or an input method: its text comes as input below.
    if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process' ||
        event.key === 'Dead' || modifierKeys.has(event.key)) {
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

  // The phone keyboard types into the hidden input. It always holds one
  // space, so that Backspace has something to delete and shows as input.
  const sentinel = ' ';
  function resetKeyboard() {
    keyboard.value = sentinel;
    keyboard.setSelectionRange(sentinel.length, sentinel.length);
  }
  keyboard.addEventListener('input', () => {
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
  });
  resetKeyboard();

  canvas.addEventListener('pointerdown', (event) => { lastPointer = event.pointerType; });
  canvas.addEventListener('click', () => {
    if (lastPointer === 'touch' || lastPointer === 'pen') {
      keyboard.focus();
      resetKeyboard();
    } else {
      canvas.focus();
    }
  });

  // The canvas's size in device pixels, exactly as the browser lays it out:
  // a backing store of that size is shown pixel for pixel, never resampled.
  let deviceSize = null;
  function measuredSize() {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    return [Math.round(box.width * ratio), Math.round(box.height * ratio)];
  }
  const observer = new ResizeObserver((entries) => {
    const box = entries[entries.length - 1].devicePixelContentBoxSize;
    deviceSize = box ? [box[0].inlineSize, box[0].blockSize] : measuredSize();
    resized = true;
    wake(1);
  });
  try {
    observer.observe(canvas, {box: 'device-pixel-content-box'});
  } catch (error) {  // browsers that do not know that box
    observer.observe(canvas);
  }

  fullscreenButton.addEventListener('click', toggleFullscreen);
  again.addEventListener('click', () => {
    if (page.state === 'failed') {
      location.reload();
    } else {
      start();
    }
  });

  // What text mode wrote (a run-time error report), on one line.
  function terminalReport() {
    return terminalText.replace(/\s+/g, ' ').trim();
  }

  function start() {
    keys.length = 0;
    terminalText = '';
    page.exitStatus = null;
    running = true;
    setState('running', '');
    canvas.focus();
    Module.ccall('kalvendo_run', 'number', [], [], {async: true}).then((exitStatus) => {
      running = false;
      page.exitStatus = exitStatus;
      const report = terminalReport();
      setState('ended', 'Kalvendo has ended with exit status ' + exitStatus + '.' +
                            (report ? ' ' + report : ''));
      again.focus();
    }, (error) => {
      running = false;
      setState('failed', 'Kalvendo stopped on an error: ' + error + '. ' + terminalReport());
    });
  }

  Object.assign(page, {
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
      resized = false;
      return [width, height];
    },
    putRows(bytes, width, first, count) {
      const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
      context.putImageData(new ImageData(pixels, width, count), 0, first);
      if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
      page.frames++;
    },
    takeKey() {
      return keys.shift();
    },
    takeResize() {
      const was = resized;
      resized = false;
      return was;
    },
    wait(timeoutMs) {
      return new Promise((resolve) => {
        waiter = resolve;
        if (timeoutMs >= 0) timer = setTimeout(() => wake(0), timeoutMs);
      });
    },
    today() {
      if (fixedDate) return Number(fixedDate[1]) * 10000 + Number(fixedDate[2]) * 100 + Number(fixedDate[3]);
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

  window.Module = {
    onRuntimeInitialized: start,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
  return page;
})();
