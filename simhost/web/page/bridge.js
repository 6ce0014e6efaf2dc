// The bridge to the program: the host and the plug-in compiled to
// WebAssembly (trax.js). Strings go in through the heap; each answer is the
// program's text, and the time every call took is kept for the benchmarks.
import TraxModule from '../trax.js';

let wasm = null;
export const timings = [];

export async function start() {
  wasm = await TraxModule();
}

// Each argument is a string or a whole number; the answer is the program's text.
export function call(name, ...args) {
  const started = performance.now();
  const held = [];
  // Sessions can be large: strings go through the heap, not the stack.
  const values = args.map((arg) => {
    if (typeof arg !== 'string') return arg;
    const size = wasm.lengthBytesUTF8(arg) + 1;
    const at = wasm._malloc(size);
    wasm.stringToUTF8(arg, at, size);
    held.push(at);
    return at;
  });
  const answer = wasm.ccall(name, 'number', values.map(() => 'number'), values);
  held.forEach((at) => wasm._free(at));
  const result = wasm.UTF8ToString(answer);
  timings.push(performance.now() - started);
  if (timings.length > 10000) timings.splice(0, 5000);
  return result;
}

// The calls whose answer is JSON.
export function callJson(name, ...args) {
  return JSON.parse(call(name, ...args));
}
