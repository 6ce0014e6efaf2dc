// The pointer's cursor over the drawing: the module's own cursor resource,
// drawn once per cursor into PNG images at one and two device pixels to the pixel.
import { callJson } from './bridge.js';

// Over the picture, it takes the pointer and shows the cursor, so that
// neither a cursor change nor the browser's hit testing reaches every art's element.
const surface = document.getElementById('surface');
const styles = new Map();  // cursor id -> {plain, sharp, url}, or '' when the module has none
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

export function cursorStyle(id) {
  if (styles.has(id)) return styles.get(id);
  const cursor = callJson('trax_cursor', id);
  let style = '';
  if (cursor.ok) {
    const one = image(cursor, 1);
    const two = image(cursor, 2);
    style = { plain: `url("${one}") ${cursor.hotX} ${cursor.hotY}, crosshair`,
              sharp: `image-set(url("${one}") 1x, url("${two}") 2x) ${cursor.hotX} ${cursor.hotY}, crosshair`,
              url: one };
  }
  styles.set(id, style);
  return style;
}

// The module's cursor `id` (null: none).
export function showCursor(id) {
  if (id === shown) return;
  shown = id;
  surface.dataset.cursor = id === null ? 'none' : String(id);
  const style = id === null ? '' : cursorStyle(id);
  surface.style.cursor = style ? style.plain : 'crosshair';
  // The doubled image serves a screen with more device pixels to the pixel, where the browser takes image-set.
  if (style) surface.style.cursor = style.sharp;
}

export function forgetCursor() {
  shown = undefined;
}

export function shownCursor() {
  return shown === undefined ? null : shown;
}
