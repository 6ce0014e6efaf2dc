// The view: how large the drawing shows (its scale, CSS pixels to the
// document unit) and where (its pan). A zoom is no host event: the session
// hears of it only through the hit test's tolerance, which follows the scale
// so that a path is as easy to hit at 400 % as at 25 %.
import { onOpen, openedTolerance, pictureSize, svgElement } from './drawing.js';
import { mostTolerance } from './bridge.js';
import { number } from './lines.js';

const viewport = document.getElementById('drawing');
const picture = document.getElementById('picture');
const zoomLevel = document.getElementById('zoom-level');

const MIN_SCALE = 0.05;
const MAX_SCALE = 16;
// The hit test's reach in CSS pixels, whatever the zoom.
const TOLERANCE_PIXELS = 3;
// At least this much of the artboard stays in view, in CSS pixels.
const KEEP_IN_VIEW = 40;

let scale = 1;
let pan = { x: 0, y: 0 };  // the artboard's top left corner, in CSS pixels from the viewport's
let fitted = true;         // the view follows the viewport's size
let told = null;           // the tolerance the session holds, in document units

// The session line that sets the hit test's tolerance, in document units.
function toleranceCommand(units) {
  return `tolerance ${number(units)}`;
}

function inner() {
  return { width: viewport.clientWidth, height: viewport.clientHeight };
}

function clamp(value, low, high) {
  return Math.min(Math.max(value, low), high);
}

function show() {
  const { width, height } = pictureSize();
  const box = inner();
  pan.x = clamp(pan.x, KEEP_IN_VIEW - width * scale, box.width - KEEP_IN_VIEW);
  pan.y = clamp(pan.y, KEEP_IN_VIEW - height * scale, box.height - KEEP_IN_VIEW);
  picture.style.width = `${width * scale}px`;
  picture.style.height = `${height * scale}px`;
  picture.style.transform = `translate(${pan.x}px, ${pan.y}px)`;
  zoomLevel.textContent = `${Math.round(scale * 100)} %`;
}

// The scale that shows the whole artboard.
function fitScale() {
  const { width, height } = pictureSize();
  const box = inner();
  return Math.min(box.width / width, box.height / height, MAX_SCALE);
}

// The whole artboard, centred.
export function fit() {
  const { width, height } = pictureSize();
  const box = inner();
  if (width <= 0 || height <= 0 || box.width <= 0 || box.height <= 0) return;
  scale = fitScale();
  pan = { x: (box.width - width * scale) / 2, y: (box.height - height * scale) / 2 };
  fitted = true;
  show();
}

// Multiplies the scale by `factor`, keeping the document point under
// (clientX, clientY) where it is.
export function zoomAt(clientX, clientY, factor) {
  const rect = viewport.getBoundingClientRect();
  const at = { x: clientX - rect.left - viewport.clientLeft, y: clientY - rect.top - viewport.clientTop };
  // A large artboard may fit at less than MIN_SCALE; the view goes as far out as that.
  const next = clamp(scale * factor, Math.min(MIN_SCALE, fitScale() || MIN_SCALE), MAX_SCALE);
  pan = { x: at.x - (at.x - pan.x) * (next / scale), y: at.y - (at.y - pan.y) * (next / scale) };
  scale = next;
  fitted = false;
  show();
}

// `scale` about the middle of the view (1: a document unit to the CSS pixel).
export function zoomTo(next) {
  const rect = viewport.getBoundingClientRect();
  zoomAt(rect.left + viewport.clientLeft + viewport.clientWidth / 2,
    rect.top + viewport.clientTop + viewport.clientHeight / 2, next / scale);
}

export function zoomBy(factor) {
  zoomTo(scale * factor);
}

export function panBy(dx, dy) {
  pan = { x: pan.x + dx, y: pan.y + dy };
  fitted = false;
  show();
}

export function viewState() {
  return { scale, pan: { ...pan }, fitted, tolerance: told };
}

// Where a pointer event is, in document units (y up).
export function documentPoint(event) {
  const svg = svgElement();
  const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(svg.getScreenCTM().inverse());
  return { x: point.x, y: pictureSize().height - point.y };
}

// The tolerance line to play before the next pointer line, when the zoom
// changed it since the session was told ('' when it did not). Zoomed far out
// over a large artboard, it reaches no further than a session may say.
export function toleranceLine() {
  const wanted = Number(number(Math.min(TOLERANCE_PIXELS / scale, mostTolerance())));  // as the line will say it
  // The host holds it as a float: a line that would give it the same one says nothing new.
  if (Math.fround(wanted) === Math.fround(told)) return '';
  told = wanted;
  return toleranceCommand(wanted);
}

// The float the host holds, as the shortest number that gives it back: as a session line says it.
function asSaid(value) {
  for (let digits = 1; digits < 9; digits += 1) {
    const shorter = Number(value.toPrecision(digits));
    if (Math.fround(shorter) === Math.fround(value)) return shorter;
  }
  return value;
}

onOpen((scene, text, keepView) => {
  told = asSaid(openedTolerance());
  if (keepView) show();
  else fit();
});

// The view is the stage the page's layout gives it: it follows the window.
new ResizeObserver(() => {
  if (fitted) fit();
  else show();
}).observe(viewport);
