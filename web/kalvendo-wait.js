// The program's sleep and what wakes it. A waiting program is suspended
// (web_host.cpp's PageWait) with one resume function kept here; the next
// key record, a change of the canvas's size or the wait's single timer
// calls it, so an idle page runs no code. The key records wait here until
// the program takes them.
const keys = [];
let waiter = null;
let timer = 0;
let resized = true;

// While the page is hidden the program is woken no more than about once a
// second (it draws nothing then, kalvendo-picture.js).
const hiddenWakeMs = 1000;

// The program resumes after the handler that woke it, as a promise's would,
// without a new promise or closure for each blink.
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

// A key record for the program, in the form kalvendo-contract.js states.
export function queueKey(code, key, mods) {
  keys.push({code, key, mods});
  wake(1);
}

export function takeKey() {
  return keys.shift();
}

export function dropKeys() {
  keys.length = 0;
}

// The canvas must be fitted and drawn whole again before the next key.
export function noteResize() {
  resized = true;
  wake(1);
}

export function takeResize() {
  const was = resized;
  resized = false;
  return was;
}

// Keeps resume (the suspended program's) for the next key, resize or the
// timeout, whichever comes first; a negative timeout has no limit.
export function wait(timeoutMs, resume) {
  waiter = resume;
  if (timeoutMs >= 0) timer = setTimeout(timedOut, document.hidden ? Math.max(timeoutMs, hiddenWakeMs) : timeoutMs);
}
