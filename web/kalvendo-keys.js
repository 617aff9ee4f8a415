// The keyboard on the picture: each key goes to the page's own action when
// the table of host keys (kalvendo-contract.js, from host_actions.hpp) names
// it, stays the browser's when the table leaves it (reload, zoom) or when a
// button has the focus, and is otherwise queued for the program as a record
// (code, key, modifiers) that web_host.cpp turns into PC codes. Pastes come
// as the browser's paste event.
import {ALT, CTRL, HOST_KEYS, NUM_LOCK, PASTE_CODE, SHIFT} from './kalvendo-contract.js';
import {copyText} from './kalvendo-console-text.js';
import {isEnded, isRunning, start} from './kalvendo-life-cycle.js';
import {focusPicture} from './kalvendo-picture.js';
import {queueKey} from './kalvendo-wait.js';

const again = document.getElementById('again');
const phoneKeyboard = document.getElementById('keyboard');

export function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(() => {});
  }
  focusPicture();
}

// Whether a modifier held or not is what a row wants (null: either way).
function fits(wanted, held) {
  return wanted === null || wanted === held;
}

// The first fitting row's action for the key with these modifiers; null for none.
function hostAction(code, shift, ctrl, alt) {
  const row = HOST_KEYS.find((key) => key.code === code && fits(key.shift, shift) && fits(key.ctrl, ctrl) &&
                                      fits(key.alt, alt));
  return row ? row.action : null;
}

const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
                              'ScrollLock', 'Fn', 'Hyper', 'Super']);

function onKeyDown(event) {
  // AltGr (Ctrl+Alt on some systems) types characters; it is neither.
  const altGraph = event.getModifierState('AltGraph');
  const ctrl = event.ctrlKey && !altGraph;
  const alt = event.altKey && !altGraph;
  const action = hostAction(event.code, event.shiftKey, ctrl, alt);
  if (action === 'leave') return;  // the browser's own
  if (action === 'fullScreen') {
    event.preventDefault();
    if (!event.repeat) toggleFullscreen();
    return;
  }
  // The browser's own shortcuts (Cmd on a Mac), Tab as on any page, and the
  // page's own buttons while they have the focus stay the browser's.
  const onControl = event.target instanceof Element && event.target.closest('button') &&
                    !(isEnded() && event.target === again);
  if (event.metaKey || event.key === 'Tab' || onControl) return;
  if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process' || event.key === 'Dead' ||
      modifierKeys.has(event.key)) {
    return;  // a virtual keyboard or an input method: its text comes as input (kalvendo-phone.js)
  }
  if (isEnded()) {
    // Any plain key starts again; browser shortcuts (Ctrl, Alt) stay theirs.
    if (!event.repeat && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      start();
    }
    return;
  }
  if (!isRunning()) return;
  if (action === 'paste') return;  // the browser's paste event brings the text
  event.preventDefault();
  if (action === 'copy') {
    copyText();
    return;
  }
  const numLock = event.getModifierState('NumLock') || (event.code.startsWith('Numpad') && /^[0-9.,]$/.test(event.key));
  queueKey(event.code, event.key,
           (event.shiftKey ? SHIFT : 0) | (ctrl ? CTRL : 0) | (alt ? ALT : 0) | (numLock ? NUM_LOCK : 0));
}

// The program types the first line's characters that code page 866 has.
// Into the phone keyboard's input the paste is let through (a page must not
// refuse pastes into an input); that input drops its text (kalvendo-phone.js).
function onPaste(event) {
  if (!isRunning()) return;
  if (event.target !== phoneKeyboard) event.preventDefault();
  queueKey(PASTE_CODE, event.clipboardData ? event.clipboardData.getData('text/plain') : '', 0);
}

export function initKeys() {
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('paste', onPaste, true);
}
