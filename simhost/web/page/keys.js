// The keyboard: the one listener of the page's keys. Who gets a key, in turn:
// - Space, held, makes a drag pan, unless it types or presses a control the
//   keyboard went to; Shift and Alt held during a press change its line at once.
// - A box or the help panel open: its keys are the dialog's.
// - The focus in a text field (the length, the constrain angle): the field
//   takes its keys; digits, Backspace and Enter go to it and no shortcut fires.
// - Right after a line, with the focus on no control: Escape leaves the line
//   as it is, and digits, the point, Backspace and Enter type its length;
//   the other keys without Ctrl or ⌘ do nothing meanwhile.
// - Otherwise the table of shortcuts.
import { boxOpen } from './boxes.js';
import { redo, undo } from './controls.js';
import { helpOpen, showHelp } from './help.js';
import { followHeldKeys, holdSpace } from './input.js';
import { endTyping, lengthReady, typeLengthKey } from './length.js';
import { fit, zoomBy, zoomTo } from './view.js';

// key: as the event names it, in lower case; mod: Ctrl (⌘ on a Mac) held;
// shift: held (true), not held (false), or either (left out: the key's
// character may need it). Alt is never part of a shortcut.
export const SHORTCUTS = [
  { key: 'z', mod: true, shift: false, action: 'undo', run: undo },
  { key: 'z', mod: true, shift: true, action: 'redo', run: redo },
  { key: 'y', mod: true, action: 'redo', run: redo },
  { key: '0', action: 'fit', run: fit },
  { key: '1', action: 'actual size', run: () => zoomTo(1) },
  { key: '+', action: 'zoom in', run: () => zoomBy(2) },
  { key: '=', action: 'zoom in', run: () => zoomBy(2) },
  { key: '-', action: 'zoom out', run: () => zoomBy(0.5) },
  { key: '?', action: 'help', run: showHelp },
];

function shortcutOf(event) {
  const key = event.key.toLowerCase();
  const mod = event.ctrlKey || event.metaKey;
  return SHORTCUTS.find((s) => s.key === key && Boolean(s.mod) === mod && !event.altKey
    && (s.shift === undefined || s.shift === event.shiftKey));
}

function textField(target) {
  return (target instanceof HTMLInputElement && target.type !== 'checkbox') ||
    target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement;
}

// A button or a checkbox: Space and Enter press it.
function pressable(target) {
  return target instanceof HTMLButtonElement || (target instanceof HTMLInputElement && target.type === 'checkbox');
}

// Whether the focus came by the keyboard, as it came: once a key is down the
// browser shows the focus ring wherever the focus is.
let focusByKeyboard = false;
document.addEventListener('focusin', (event) => { focusByKeyboard = event.target.matches(':focus-visible'); });

// A button or box the mouse clicked keeps the focus without the user meaning
// it (no focus ring shows): there Space pans, and the control lets the focus
// go, so that the Space's release presses nothing.
function spaceGoesTo(target) {
  if (target.closest('dialog')) return true;
  if (pressable(target)) return focusByKeyboard;
  return textField(target);
}

function space(event) {
  if (spaceGoesTo(event.target)) return;
  event.preventDefault();  // no scrolling
  if (pressable(event.target)) event.target.blur();
  holdSpace(true);
}

// A key without Ctrl, ⌘ or Alt right after a line: Escape leaves the line as
// it is, and the typed length takes its keys, but on a control (where Enter
// presses it). True when the key was the line's.
function lineKey(event) {
  const onControl = pressable(event.target);
  if (event.key === 'Escape' && !onControl) endTyping();
  if (!lengthReady()) return false;
  if (!onControl && typeLengthKey(event.key)) event.preventDefault();
  return true;
}

window.addEventListener('keydown', (event) => {
  if (event.key === 'Alt') event.preventDefault();  // keeps the browser's menu closed
  followHeldKeys(event);
  if (event.key === ' ') {
    space(event);
    return;
  }
  if (boxOpen() || helpOpen() || textField(event.target)) return;
  const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
  if (plain && lineKey(event)) return;
  const shortcut = shortcutOf(event);
  if (!shortcut) return;
  if (shortcut.mod) event.preventDefault();  // the browser's own undo and redo
  shortcut.run();
});
window.addEventListener('keyup', (event) => {
  if (event.key === 'Alt') event.preventDefault();
  followHeldKeys(event);
  if (event.key === ' ') holdSpace(false);
});
window.addEventListener('blur', () => holdSpace(false));
