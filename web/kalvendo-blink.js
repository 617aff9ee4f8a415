// Where the page's prompt blinks: rows that change alone and are small (the
// blinking prompt, a line being typed) go to a strip canvas of their own
// over the picture, so the big canvas is not repainted for them; the strip
// is drawn into the picture when other rows change. Only where CSS pixels
// are whole device pixels.
const strip = document.getElementById('strip');
let stripContext = null;
// The canvas row and column of the strip while it is shown (row -1 when not).
let stripFirst = -1;
let stripLeft = 0;
// Set on each fit: reading the layout on each blink costs more.
let stripAllowed = false;

// After the picture's canvas got its size: the strip hidden, and allowed
// when the canvas is shown pixel for pixel at a whole ratio.
export function fitStrip(canvas) {
  const ratio = window.devicePixelRatio || 1;
  stripAllowed = Number.isInteger(ratio) && canvas.width === canvas.clientWidth * ratio;
  strip.hidden = true;
  stripFirst = -1;
}

// The strip's rows drawn into the picture, the strip hidden.
export function flushStrip(context) {
  if (stripFirst < 0) return;
  context.drawImage(strip, stripLeft, stripFirst);
  strip.hidden = true;
  stripFirst = -1;
}

// Puts the image's columns left..left+columns-1 of count canvas rows from
// first on the strip, when they fit one; false when they are the picture's.
export function putOnStrip(context, image, first, count, left, columns) {
  const height = context.canvas.height;
  if (!stripAllowed || count * 8 > height || first + count > height) return false;
  if (first !== stripFirst || count !== strip.height || left !== stripLeft || columns !== strip.width) {
    flushStrip(context);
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
  return true;
}
