// A typed length: right after a line is drawn, a number and Enter make that
// line exactly that long, from the same start in the same direction. As a
// host would, the page takes the press back (the user's undo) and plays it
// again with the pointer's end at that length, so a replay draws the same.
// Keys typed before the program has answered for the line wait for it: the
// line they size is the one the answer gives.
import { onReset } from './drawing.js';
import { lineMeasures, onPress, onStroke, replayStroke, sayDrawn } from './input.js';
import { RESOLUTION } from './lines.js';
import { say } from './status.js';

const field = document.getElementById('length');
// Longer than any artboard a session can make; a typo of many digits stays out.
const MAX_LENGTH = 1e6;

let stroke = null;    // the line just drawn, which a typed length changes
let awaited = false;  // a line is drawn and the program has not answered for it yet
let typed = null;     // what was typed so far, or null
let entered = false;  // Enter was typed before the line's answer came
let ends = 0;         // lines drawn and typing ended: a line arms only if nothing came after it

export const lengthReady = () => stroke !== null || awaited;

// The line a length applies to from now on (null: none); what was typed for
// it meanwhile applies now.
function arm(next) {
  const measures = next && lineMeasures(next.line);
  stroke = measures ? next : null;
  awaited = false;
  if (measures) field.value = measures.length.toFixed(1);
  const [keys, enter] = [typed, entered];
  typed = null;
  entered = false;
  if (!stroke || keys === null) return;
  if (enter) {
    setLength(keys);
  } else {
    typed = keys;
    showTyped();
  }
}

// The line the program will answer for, unless something comes before.
function armOnAnswer(next) {
  const mine = ++ends;
  awaited = true;
  next.then((drawn) => {
    if (ends === mine) arm(drawn);
  });
}

export function endTyping() {
  ends += 1;
  if (typed !== null && stroke) sayDrawn(stroke.line, stroke.keys);
  stroke = null;
  awaited = false;
  typed = null;
  entered = false;
}

function showTyped() {
  say(`Length: ${typed}▏ (Enter sets it, Escape leaves the line as it is)`);
}

// Makes the line just drawn `value` long; false with a message when it cannot.
// A length under the resolution of the session's numbers would put the end
// on the start, and the line would be lost.
export async function setLength(value) {
  if (!stroke && awaited) {
    typed = String(value);
    entered = true;
    return false;
  }
  if (!stroke) {
    say('A length applies to the line just drawn: draw a line first.');
    return false;
  }
  const length = Number(value);
  if (!Number.isFinite(length) || length < RESOLUTION || length > MAX_LENGTH) {
    say(`A length is a number from ${RESOLUTION} up to ${MAX_LENGTH}: “${value}” is not one.`);
    typed = null;
    return false;
  }
  const { x1, y1, x2, y2 } = stroke.line;
  const now = Math.hypot(x2 - x1, y2 - y1);
  if (now === 0) {
    say('The line has no direction to lengthen it in.');
    return false;
  }
  const end = { x: x1 + (x2 - x1) * length / now, y: y1 + (y2 - y1) * length / now };
  // Said before what was typed meanwhile shows.
  const next = replayStroke(stroke, end).then((drawn) => {
    if (drawn) sayDrawn(drawn.line, drawn.keys);
    return drawn;
  });
  stroke = null;
  armOnAnswer(next);
  return (await next) !== null;
}

onStroke((drawn) => {
  arm(null);
  armOnAnswer(drawn);
});
onPress(endTyping);
onReset(endTyping);

// A key typed right after a line: digits and the point add to its length,
// Backspace takes one back, Enter sets it (once the line is answered for).
// True when the key was taken.
export function typeLengthKey(key) {
  if (!lengthReady() || entered) return false;
  if (key.length === 1 && '0123456789.'.includes(key)) {
    typed = (typed ?? '') + key;
  } else if (key === 'Backspace' && typed !== null) {
    typed = typed.slice(0, -1);
  } else if (key === 'Enter' && typed !== null) {
    if (awaited) {
      entered = true;
    } else {
      setLength(typed);
      typed = null;
    }
    return true;
  } else {
    return false;
  }
  showTyped();
  return true;
}

// The field takes the number on Enter, or when it is left.
field.addEventListener('change', () => setLength(field.value));
