// Session lines as the page writes them: numbers to a thousandth, as
// simhost reads them back.
const STEPS = 1000;
export const RESOLUTION = 1 / STEPS;
export const number = (value) => String(Math.round(value * STEPS) / STEPS);

// keys: {shift, alt}.
export function pointerLine(verb, point, keys) {
  return `${verb} ${number(point.x)} ${number(point.y)}${keys.shift ? ' shift' : ''}${keys.alt ? ' alt' : ''}`;
}

export function quoted(name) {
  return `"${name.replaceAll('"', '')}"`;
}
