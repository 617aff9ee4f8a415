// A run of the program: started when the program is ready, again after its
// end by any key, a tap or "Start again", and the line below the picture
// that says how it ended (with what text mode wrote, a run-time error's
// report). The line itself and the page's state are kalvendo-load.js's,
// which also tells when the page could not start.
import {currentLanguage} from './kalvendo-language.js';
import {focusPicture} from './kalvendo-picture.js';
import {dropKeys} from './kalvendo-wait.js';

const loader = window.KalvendoLoad;
const again = document.getElementById('again');
let running = false;
let terminalText = '';
let exitStatus = null;

export function isRunning() {
  return running;
}

export function isEnded() {
  return loader.state === 'ended';
}

export function lastExitStatus() {
  return exitStatus;
}

export function terminalWrite(text) {
  terminalText += text;
}

// What text mode wrote, on one line.
function terminalReport() {
  return terminalText.replace(/\s+/g, ' ').trim();
}

export function start() {
  dropKeys();
  terminalText = '';
  exitStatus = null;
  running = true;
  loader.setState('running', '');
  focusPicture();
  const run = window.Module.ccall('kalvendo_run', 'number', ['string'], [currentLanguage()], {async: true});
  run.then((status) => {
    running = false;
    exitStatus = status;
    const report = terminalReport();
    loader.setState('ended', 'Kalvendo has ended with exit status ' + status + '.' + (report ? ' ' + report : '') +
                                 ' Press any key to start again.');
    again.focus();
  }, (error) => {
    running = false;
    loader.setState('failed', 'Kalvendo stopped on an error: ' + error + '. ' + terminalReport());
  });
}

export function initLifeCycle() {
  again.addEventListener('click', () => {
    if (isEnded()) start();
  });
}
