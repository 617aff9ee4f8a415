// The phone: a tap on the picture focuses a hidden input that brings up the
// phone's keyboard, whose text and Backspace come as input events; the key
// row below the picture gives the Esc and Enter such keyboards lack. An
// input method's text counts once, when committed; a tap on the row commits
// a composition still pending before its own key.
import {isEnded, isRunning, start} from './kalvendo-life-cycle.js';
import {focusPicture} from './kalvendo-picture.js';
import {queueKey} from './kalvendo-wait.js';

const canvas = document.getElementById('picture');
const keyboard = document.getElementById('keyboard');
let lastPointer = 'mouse';
let composing = false;
// A composition the key row committed: its end brings nothing new.
let committed = false;

// The input always holds one space, so that Backspace has something to
// delete and shows as input.
const sentinel = ' ';
function resetKeyboard() {
  keyboard.value = sentinel;
  keyboard.setSelectionRange(sentinel.length, sentinel.length);
}

function takeKeyboardText() {
  const value = keyboard.value;
  resetKeyboard();
  if (!isRunning()) return;
  if (value.length < sentinel.length) {
    queueKey('Backspace', 'Backspace', 0);
    return;
  }
  for (const ch of value.startsWith(sentinel) ? value.slice(sentinel.length) : value) {
    if (ch === '\n' || ch === '\r') {
      queueKey('Enter', 'Enter', 0);
    } else {
      queueKey('', ch, 0);
    }
  }
}

function onInput(event) {
  // A paste's text came as a paste record (kalvendo-keys.js).
  if (event.inputType === 'insertFromPaste') {
    resetKeyboard();
  } else if (!event.isComposing && !composing) {
    takeKeyboardText();
  }
}

function onCompositionEnd() {
  composing = false;
  if (committed) {
    committed = false;
    resetKeyboard();
  } else {
    takeKeyboardText();
  }
}

// Esc and Enter from the row; pressing them leaves the focus (and so the
// phone's keyboard) where it was.
function onRowKey(key) {
  if (isEnded()) {
    start();
    return;
  }
  if (!isRunning()) return;
  if (composing) {
    committed = true;
    takeKeyboardText();
  }
  queueKey(key, key, 0);
}

export function initPhone() {
  keyboard.addEventListener('compositionstart', () => {
    composing = true;
    committed = false;
  });
  keyboard.addEventListener('input', onInput);
  keyboard.addEventListener('compositionend', onCompositionEnd);
  resetKeyboard();
  canvas.addEventListener('pointerdown', (event) => {
    lastPointer = event.pointerType;
    if (lastPointer === 'touch' || lastPointer === 'pen') document.body.dataset.touch = '';
  });
  canvas.addEventListener('click', () => {
    if (isEnded()) start();
    if (lastPointer === 'touch' || lastPointer === 'pen') {
      keyboard.focus();
      resetKeyboard();
    } else {
      focusPicture();
    }
  });
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => onRowKey(button.dataset.key));
  }
}
