// The page's side of the browser back end (src/hosts/web/web_host.cpp): this
// module wires the page's parts together and offers web_host.cpp the calls
// it makes, as window.KalvendoPage. The parts: the picture and its blinking
// strip (kalvendo-picture.js, kalvendo-blink.js), the program's sleep and
// key queue (kalvendo-wait.js), the keyboard (kalvendo-keys.js) and the
// phone's (kalvendo-phone.js), the console's text (kalvendo-console-text.js),
// the language (kalvendo-language.js), a run's start and end
// (kalvendo-life-cycle.js) and the address's test knobs (kalvendo-address.js).
// kalvendo-load.js, an ordinary script in the head, loads the program and
// owns the line below the picture.
import {malformedDate, seed, today} from './kalvendo-address.js';
import {copyText, showText} from './kalvendo-console-text.js';
import {initKeys, toggleFullscreen} from './kalvendo-keys.js';
import {initLanguageSwitch, setLanguage} from './kalvendo-language.js';
import {initLifeCycle, isEnded, lastExitStatus, start, terminalWrite} from './kalvendo-life-cycle.js';
import {initPhone} from './kalvendo-phone.js';
import {fitCanvas, focusPicture, frames, openDisplay, putRows} from './kalvendo-picture.js';
import {takeKey, takeResize, wait} from './kalvendo-wait.js';

// Without the loader (missing, or the server gave something else) the line
// below the picture is this module's to write.
function loaderMissing() {
  const again = document.getElementById('again');
  document.getElementById('bar').hidden = false;
  document.body.dataset.state = 'failed';
  document.getElementById('status').textContent = 'Kalvendo could not start: its file kalvendo-load.js did ' +
      'not load. Reload the page; if it stays so, the site lacks some of Kalvendo\'s files.';
  again.textContent = 'Reload';
  again.hidden = false;
  again.addEventListener('click', () => location.reload());
}

function wire(loader) {
  loader.showLine();
  window.KalvendoPage = {
    get state() {
      return loader.state;
    },
    get exitStatus() {
      return lastExitStatus();
    },
    get frames() {
      return frames.count;
    },
    get firstFrameMs() {
      return frames.firstMs;
    },
    openDisplay,
    fitCanvas,
    putRows,
    showText,
    takeKey,
    takeResize,
    wait,
    today,
    seed,
    terminalWrite,
  };

  document.getElementById('screen').hidden = false;
  initKeys();
  initPhone();
  initLifeCycle();
  // A new language starts the program again at once, the pass begun dropped:
  // an ended program here, a running one by reloading the page, as a
  // suspended run cannot be stopped from outside.
  initLanguageSwitch((chosen) => {
    if (isEnded()) {
      setLanguage(chosen);
      start();
    } else {
      location.reload();
    }
  });
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('copy').addEventListener('click', () => {
    copyText();
    focusPicture();  // back to typing, as after the fullscreen button
  });

  if (malformedDate !== null) {
    loader.fail('the test date ?date=' + malformedDate + ' is not a day written YYYY-MM-DD',
                'Give a real day, such as ?date=2026-12-22, or leave it out for today.');
  } else {
    loader.whenReady(start);
  }
}

if (window.KalvendoLoad) {
  wire(window.KalvendoLoad);
} else {
  loaderMissing();
}
