// The pointer's cursor over the drawing: the module's own cursor resource,
// drawn once per cursor into PNG images at one and two device pixels to the pixel.
import { callJson } from './bridge.js';

// Over the picture, it takes the pointer and shows the cursor, so that
// neither a cursor change nor the browser's hit testing reaches every art's element.
const surface = document.getElementById('surface');
const styles = new Map();  // cursor id -> its promise of {plain, sharp, url}, or of '' when the module has none
let shown = null;

function image(cursor, scale) {
  const canvas = document.createElement('canvas');
  canvas.width = cursor.width * scale;
  canvas.height = cursor.height * scale;
  const context = canvas.getContext('2d');
  const colours = { b: '#000000', w: '#ffffff', i: '#000000' };  // inverted over a light page shows dark
  for (let y = 0; y < cursor.height; y += 1) {
    for (let x = 0; x < cursor.width; x += 1) {
      const colour = colours[cursor.pixels[y * cursor.width + x]];
      if (!colour) continue;
      context.fillStyle = colour;
      context.fillRect(x * scale, y * scale, scale, scale);
    }
  }
  return canvas.toDataURL('image/png');
}

function styleOf(cursor) {
  if (!cursor.ok) return '';
  const one = image(cursor, 1);
  const two = image(cursor, 2);
  return { plain: `url("${one}") ${cursor.hotX} ${cursor.hotY}, crosshair`,
           sharp: `image-set(url("${one}") 1x, url("${two}") 2x) ${cursor.hotX} ${cursor.hotY}, crosshair`,
           url: one };
}

export function cursorStyle(id) {
  // A call that failed (its program ended) is asked again next time.
  const forget = () => {
    styles.delete(id);
    return '';
  };
  if (!styles.has(id)) styles.set(id, callJson('trax_cursor', id).then(styleOf, forget));
  return styles.get(id);
}

function applyStyle(style) {
  surface.style.cursor = style ? style.plain : 'crosshair';
  // The doubled image serves a screen with more device pixels to the pixel, where the browser takes image-set.
  if (style) surface.style.cursor = style.sharp;
}

// The module's cursor `id` (null: none); its image once the program gave it.
export function showCursor(id) {
  if (id === shown) return;
  shown = id;
  surface.dataset.cursor = id === null ? 'none' : String(id);
  if (id === null) {
    applyStyle('');
    return;
  }
  cursorStyle(id).then((style) => {
    if (shown === id) applyStyle(style);
  });
}

export function forgetCursor() {
  shown = undefined;
}

export function shownCursor() {
  return shown === undefined ? null : shown;
}
