// Pointer input: a press and drag with the primary button, a pen or one
// finger becomes session lines ("move", "down", "drag", "up" with the keys
// held), played at once. The wheel and a pinch zoom about the pointer; two
// fingers, the middle button, or Space with a drag pan the view (keys.js
// tells of the keys held).
import { holdBoxes } from './boxes.js';
import { isOpen, liftChanges, onReset, play, putBackChanges } from './drawing.js';
import { pointerLine } from './lines.js';
import { say } from './status.js';
import { documentPoint, panBy, toleranceLine, zoomAt } from './view.js';

const drawing = document.getElementById('drawing');
const $ = (id) => document.getElementById(id);

// The press in progress: its pointer, the keys held, where it went down, the
// undo steps before it and after its last answer, the line it draws (as the
// program's answers come), what the first box shown during it said, whether
// a line of it failed, and what lets its boxes show.
let press = null;
let lastPointer = null;  // {x, y} of the last event, in document units
let pan = null;          // a pan with the middle button or Space: {pointerId, x, y}
const touches = new Map();  // finger -> {x, y}, in client pixels
let pinch = null;        // two fingers on the drawing: {centre, distance}, in client pixels
let spaceHeld = false;
const pressListeners = [];
const strokeListeners = [];

// listener() when a press or a gesture begins on the drawing.
export function onPress(listener) {
  pressListeners.push(listener);
}

// listener(drawn) when a press ends: drawn is the promise of the line it drew,
// {down, keys, line}, or of null.
export function onStroke(listener) {
  strokeListeners.push(listener);
}

export const pressing = () => press !== null;

function keysOf(event) {
  return { shift: event.shiftKey || $('hold-shift').checked, alt: event.altKey || $('hold-alt').checked };
}

// Pointer lines, after the tolerance line when the zoom changed it (made when
// they are sent, so that a move dropped for the next one takes none along).
// A move (`coalesce`: its verb and keys) waiting for the program is dropped for the next.
function playPointer(lines, coalesce = null) {
  return play(() => {
    const tolerance = toleranceLine();
    return tolerance ? `${tolerance}\n${lines}` : lines;
  }, { coalesce });
}

// Pointer lines of press `of`: their answer gives its line, and a line refused ends it.
function playPress(of, lines, coalesce = null) {
  return playPointer(lines, coalesce).then((update) => {
    // A line refused or an answer lost: the status says why, and the press
    // ends (when it has not already) with nothing more to say of its line.
    if (update === null) {
      of.failed = true;
      if (press === of) endPress();
    }
    if (!update) return update;
    if (of.undoBefore === null) of.undoBefore = update.undo;
    of.undo = update.undo;
    if (!of.failure && update.boxes.length > 0) of.failure = boxReason(update.boxes[0]);
    // false: the tool's path is no line (a call after its making failed).
    if (update.line !== null) of.line = update.line;
    if (update.line && press === of) showLine(update.line, of.keys);
    return update;
  });
}

// --- What the line under the drawing says ---

// Its angle and length; null for a line whose ends lie beyond the numbers (the answer's null).
export function lineMeasures(line) {
  if (![line.x1, line.y1, line.x2, line.y2].every(Number.isFinite)) return null;
  const dx = line.x2 - line.x1;
  const dy = line.y2 - line.y1;
  let angle = Math.atan2(dy, dx) * 180 / Math.PI;
  if (angle <= -180) angle += 360;
  return { angle, length: Math.hypot(dx, dy) };
}

const BEYOND = 'The line runs beyond the numbers the drawing can hold.';

// The isometric axis a line on one of the six rays follows; none for a Shift or Alt line.
const AXES = [[30, 'x'], [-150, 'x'], [150, 'y'], [-30, 'y'], [90, 'z'], [-90, 'z']];
function axisOf(angle, keys) {
  if (keys.shift || keys.alt) return 'no axis';
  const axis = AXES.find(([ray]) => Math.abs(angle - ray) < 0.05);
  return axis ? `axis ${axis[1]}` : 'no axis';
}

function snapping(keys) {
  if (keys.alt) return 'free (Alt)';
  if (keys.shift) {
    const value = $('constrain').value.trim();
    return `constrain angle ${value === '' ? 'none' : value + '°'} + k·45° (Shift)`;
  }
  return '30° + k·60°';
}

function showLine(line, keys) {
  const measures = lineMeasures(line);
  if (!measures) {
    say(BEYOND);
    return;
  }
  const { angle, length } = measures;
  say(`Angle ${angle.toFixed(1)}°, length ${length.toFixed(1)}, ${axisOf(angle, keys)}; snapping to ${snapping(keys)}.`);
}

// A box's text on one line, a space between its words.
function oneLine(text) {
  return [...text].map((c) => (c.trim() === '' ? ' ' : c)).join('').split(' ').filter(Boolean).join(' ');
}

// What a box shown during a press said: its message, then the rest in brackets.
function boxReason(box) {
  const [message, ...rest] = box.said.map(oneLine).filter(Boolean);
  if (!message) return box.title || box.name;
  return rest.length > 0 ? `${message} (${rest.join(', ')})` : message;
}

// A press that drew no line, for the reason the module's box gave, if it showed one.
function sayNotDrawn(failure) {
  say(`The line was not drawn: ${failure || 'the tool made a path with no length.'}`);
}

export function sayDrawn(line, keys) {
  const measures = lineMeasures(line);
  if (!measures) {
    say(BEYOND);
    return;
  }
  const { angle, length } = measures;
  say(`Line drawn at ${angle.toFixed(1)}°, ${length.toFixed(1)} long, ${axisOf(angle, keys)}.`);
}

onReset(() => {
  press = null;
  pan = null;
  pinch = null;
});

// --- Drawing ---

function startPress(event) {
  event.preventDefault();
  drawing.focus({ preventScroll: true });
  drawing.setPointerCapture(event.pointerId);
  const point = documentPoint(event);
  const keys = keysOf(event);
  pressListeners.forEach((listener) => listener());
  liftChanges();
  // The undo steps before it: as the answer to the press says (a press adds none).
  press = { pointerId: event.pointerId, pointerType: event.pointerType, keys, down: point,
            undoBefore: null, undo: null, line: null, failure: null, failed: false, letBoxesGo: holdBoxes() };
  lastPointer = point;
  // A pen or finger arrives without hovering: the tool sees the pointer arrive, then the press.
  playPress(press, `${pointerLine('move', point, keys)}\n${pointerLine('down', point, keys)}`);
}

// Ends the press in progress with its last line to the program: the release
// `up`, or one where the pointer last was (a press ended on a failure, whose
// undo step the program closes then). Its art goes back in its place, and the
// boxes it showed open once that line is answered: every answer of the press
// is in by then. Resolves to that answer.
function endPress(up = pointerLine('up', lastPointer, press.keys)) {
  const ended = press;
  press = null;
  if (drawing.hasPointerCapture(ended.pointerId)) drawing.releasePointerCapture(ended.pointerId);
  const answer = playPress(ended, up);
  putBackChanges();
  answer.then(ended.letBoxesGo, ended.letBoxesGo);
  return answer;
}

function release(event) {
  const point = event.type === 'pointercancel' ? lastPointer : documentPoint(event);
  const keys = keysOf(event);
  const ended = press;
  const answer = endPress(pointerLine('up', point, keys));
  // The line drawn, once the program answered the release (null: none).
  const drawn = answer.then((update) => {
    if (!update || ended.failed) return null;
    if (!ended.line) {
      if (ended.failure || ended.line === false) sayNotDrawn(ended.failure);
      return null;
    }
    const { down, line, undoBefore } = ended;
    sayDrawn(line, keys);
    return update.undo === undoBefore + 1 && lineMeasures(line) ? { down, keys, line } : null;
  });
  strokeListeners.forEach((listener) => listener(drawn));
}

// A second finger turns a one-finger press into a gesture: the press ends
// where it is and what it drew is taken back, as the user's undo. The undo
// goes right after the release, before anything else the user does, and only
// if the release's answer says that the press drew.
async function takeBackPress() {
  const ended = press;
  endPress();
  if (await play(() => (ended.undo > ended.undoBefore ? 'undo' : null))) {
    say('Two fingers move and zoom the view; the line was taken back.');
  }
}

// Plays a stroke again with its end at `end`, in place of the line it drew
// (taken back as the user's undo): what a host does with a typed length.
export async function replayStroke(stroke, end) {
  const { down, keys } = stroke;
  const update = await playPointer(['undo', pointerLine('move', down, keys), pointerLine('down', down, keys),
    pointerLine('drag', end, keys), pointerLine('up', end, keys)].join('\n'));
  return update && update.line ? { down, keys, line: update.line } : null;
}

// --- The view's gestures ---

function pinchOf() {
  const [a, b] = [...touches.values()];
  return { centre: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, distance: Math.hypot(a.x - b.x, a.y - b.y) };
}

function startPinch() {
  pressListeners.forEach((listener) => listener());
  pinch = pinchOf();
}

function movePinch() {
  const next = pinchOf();
  panBy(next.centre.x - pinch.centre.x, next.centre.y - pinch.centre.y);
  if (pinch.distance > 0 && next.distance > 0) zoomAt(next.centre.x, next.centre.y, next.distance / pinch.distance);
  pinch = next;
}

drawing.addEventListener('pointerdown', (event) => {
  if (!isOpen()) return;
  if (event.pointerType === 'touch') {
    touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (touches.size === 2) {
      event.preventDefault();
      if (press && press.pointerType === 'touch') takeBackPress();
      if (!press) startPinch();
      return;
    }
    // A finger after a pinch, before every finger has left, does not draw.
    if (pinch || touches.size > 2) return;
  }
  if (pan || press) return;
  if (event.button === 1 || (event.button === 0 && spaceHeld)) {
    event.preventDefault();
    pressListeners.forEach((listener) => listener());
    drawing.setPointerCapture(event.pointerId);
    pan = { pointerId: event.pointerId, x: event.clientX, y: event.clientY };
    drawing.classList.add('panning');
    return;
  }
  if (!event.isPrimary || event.button !== 0) return;
  startPress(event);
});

// Chromium tells of a move as it comes (pointerrawupdate), before the frame
// it holds a pointermove for: the program's answer is then ready for that frame.
const MOVE = 'onpointerrawupdate' in window ? 'pointerrawupdate' : 'pointermove';
drawing.addEventListener(MOVE, (event) => {
  if (!isOpen()) return;
  if (touches.has(event.pointerId)) touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
  if (pinch) {
    if (touches.size >= 2) movePinch();
    return;
  }
  if (pan) {
    if (event.pointerId !== pan.pointerId) return;
    panBy(event.clientX - pan.x, event.clientY - pan.y);
    pan.x = event.clientX;
    pan.y = event.clientY;
    return;
  }
  if (press && event.pointerId !== press.pointerId) return;
  if (!press && !event.isPrimary) return;
  const point = documentPoint(event);
  const keys = keysOf(event);
  lastPointer = point;
  const verb = press ? 'drag' : 'move';
  const line = pointerLine(verb, point, keys);
  // A move the program has not had yet gives way to this one when the keys are the same.
  const coalesce = `${verb} ${keys.shift} ${keys.alt}`;
  if (!press) {
    playPointer(line, coalesce);
    return;
  }
  press.keys = keys;
  playPress(press, line, coalesce);
});

function pointerEnds(event) {
  touches.delete(event.pointerId);
  if (pinch && touches.size === 0) pinch = null;
  else if (pinch && touches.size === 2) pinch = pinchOf();
  if (pan && event.pointerId === pan.pointerId) {
    pan = null;
    drawing.classList.remove('panning');
  }
  if (press && event.pointerId === press.pointerId) release(event);
}
drawing.addEventListener('pointerup', pointerEnds);
drawing.addEventListener('pointercancel', pointerEnds);

drawing.addEventListener('wheel', (event) => {
  if (!isOpen()) return;
  event.preventDefault();
  pressListeners.forEach((listener) => listener());
  const pixels = event.deltaY * [1, 16, 400][event.deltaMode];
  // A pinch on a touchpad comes as the wheel with Ctrl, in smaller steps.
  zoomAt(event.clientX, event.clientY, Math.exp(-pixels * (event.ctrlKey ? 0.01 : 0.0015)));
}, { passive: false });

// --- Keys ---

// Shift or Alt pressed or let go during a press: the line follows at once.
export function followHeldKeys(event) {
  if (!press || !lastPointer || (event.key !== 'Shift' && event.key !== 'Alt')) return;
  const keys = keysOf(event);
  if (keys.shift === press.keys.shift && keys.alt === press.keys.alt) return;
  press.keys = keys;
  playPress(press, pointerLine('drag', lastPointer, keys));
}

// Space held makes a drag pan.
export function holdSpace(held) {
  spaceHeld = held;
  drawing.classList.toggle('pan-ready', held);
}
