// Session lines as the page writes them: numbers to a thousandth, as
// simhost reads them back.
export const number = (value) => String(Math.round(value * 1000) / 1000);

// keys: {shift, alt}.
export function pointerLine(verb, point, keys) {
  return `${verb} ${number(point.x)} ${number(point.y)}${keys.shift ? ' shift' : ''}${keys.alt ? ' alt' : ''}`;
}

export function quoted(name) {
  return `"${name.replace(/"/g, '')}"`;
}
