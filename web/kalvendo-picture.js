// The picture: the canvas the program draws on, its backing store sized to
// its device pixels exactly as the browser lays it out (shown pixel for
// pixel, never resampled), the rows web_host.cpp puts on it, and the count
// of frames that tests and measurements read. A hidden page draws nothing;
// when it is seen again the program draws the whole picture at once.
import {fitStrip, flushStrip, putOnStrip} from './kalvendo-blink.js';
import {noteResize, takeResize} from './kalvendo-wait.js';

const canvas = document.getElementById('picture');
let context = null;
let deviceSize = null;
// A put skipped while hidden: the canvas is behind the program's picture.
let behind = false;
// The last rows put, as an image over the program's memory, to be put again
// without a new object each blink; a grown memory is a new buffer.
let lastImage = null;
let lastOffset = -1;

export const frames = {count: 0, firstMs: null};

export function focusPicture() {
  canvas.focus();
}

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
  // The first report, of the size the canvas was fitted to, asks for nothing.
  if (deviceSize[0] !== canvas.width || deviceSize[1] !== canvas.height) noteResize();
});
try {
  observer.observe(canvas, {box: 'device-pixel-content-box'});
} catch {  // browsers that do not know that box
  observer.observe(canvas);
}

document.addEventListener('visibilitychange', () => {
  if (!document.hidden && behind) {
    behind = false;
    noteResize();  // the whole picture, before the next key
  }
});

// An empty reason when the canvas can be drawn on.
export function openDisplay() {
  // Desynchronised: the canvas's changes skip the page's frame commit,
  // which halves what each blink of the prompt costs.
  context = context || canvas.getContext('2d', {alpha: false, desynchronized: true});
  return context ? '' : 'this browser gives the page no 2D canvas';
}

// The canvas's size, and whether it changed (a canvas given a new size is
// cleared to black).
export function fitCanvas() {
  const [width, height] = (deviceSize || measuredSize()).map((size) => Math.max(1, size));
  const cleared = canvas.width !== width || canvas.height !== height;
  if (cleared) {
    canvas.width = width;
    canvas.height = height;
  }
  fitStrip(canvas);
  takeResize();  // this fit is the one a resize asks for
  return [width, height, cleared];
}

// count rows of width pixels (RGBA) at offset in memory, for canvas rows
// from first; of them only columns left..left+columns-1 changed.
export function putRows(memory, offset, width, first, count, left, columns) {
  if (document.hidden) {
    behind = true;
    return;
  }
  if (!lastImage || lastOffset !== offset || lastImage.width !== width || lastImage.height !== count ||
      lastImage.data.buffer !== memory) {
    lastImage = new ImageData(new Uint8ClampedArray(memory, offset, width * count * 4), width, count);
    lastOffset = offset;
  }
  if (!putOnStrip(context, lastImage, first, count, left, columns)) {
    flushStrip(context);
    context.putImageData(lastImage, 0, first, left, 0, columns, count);
  }
  if (frames.firstMs === null) frames.firstMs = performance.now();
  frames.count++;
}
