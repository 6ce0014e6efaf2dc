// The bridge to the program: the host and the plug-in compiled to
// WebAssembly (trax.js). Strings go in through the heap; each answer is the
// program's text (JSON, where a non-finite number is null), and the time
// every call took is kept for the benchmarks.
import TraxModule from '../trax.js';
import { programBytes } from './build.js';

let wasm = null;
export const timings = [];

export async function start() {
  wasm = await TraxModule({ wasmBinary: await programBytes() });
}

// Each argument is a whole number, or a string that goes as two: its UTF-8
// bytes and their count (so that every byte, a NUL too, reaches the program).
// The answer is the program's text.
export function call(name, ...args) {
  const started = performance.now();
  const held = [];
  try {
    // Sessions can be large: strings go through the heap, not the stack.
    const values = args.flatMap((arg) => {
      if (typeof arg !== 'string') return [arg];
      const bytes = wasm.lengthBytesUTF8(arg);
      const at = wasm._malloc(bytes + 1);
      if (!at) throw new Error(`no memory for ${bytes} bytes`);
      held.push(at);
      wasm.stringToUTF8(arg, at, bytes + 1);
      return [at, bytes];
    });
    const answer = wasm.ccall(name, 'number', values.map(() => 'number'), values);
    return wasm.UTF8ToString(answer);
  } finally {
    held.forEach((at) => wasm._free(at));
    timings.push(performance.now() - started);
    if (timings.length > 10000) timings.splice(0, 5000);
  }
}

// The largest session the program takes, in bytes; a larger one is refused unread.
export function sessionBytes() {
  return wasm._trax_session_bytes();
}

// The most a session's tolerance line may say, in document units.
export function mostTolerance() {
  return wasm._trax_most_tolerance();
}

// The calls whose answer is JSON; throws when the call or its answer fails.
export function callJson(name, ...args) {
  return JSON.parse(call(name, ...args));
}
