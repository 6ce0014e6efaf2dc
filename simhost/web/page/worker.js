// The program (trax.js, the host and the plug-in compiled to WebAssembly)
// runs here, off the page's main thread, which stays free to draw and to
// answer the user however long a call takes. Each message is one call; the
// answers go back in the order the calls came.
import TraxModule from '../trax.js';
import { programBytes } from './build.js';
import { LinkError, unpack } from './packing.js';

let wasm = null;
let sessionBytes = 0;  // of the program's session text, as the page already has it
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Each argument is a whole number, or a string that goes as two: its UTF-8
// bytes and their count (so that every byte, a NUL too, reaches the program).
// The answer is read as the count of bytes the program gives for it: a large
// one (a drawing's scene) is not walked to find its end.
function call(name, args) {
  const held = [];
  try {
    // Sessions can be large: strings go through the heap, not the stack.
    const values = args.flatMap((arg) => {
      if (typeof arg !== 'string') return [arg];
      const bytes = encoder.encode(arg);
      const at = wasm._malloc(bytes.length + 1);
      if (!at) throw new Error(`no memory for ${bytes.length} bytes`);
      held.push(at);
      wasm.HEAPU8.set(bytes, at);
      wasm.HEAPU8[at + bytes.length] = 0;
      return [at, bytes.length];
    });
    const at = wasm.ccall(name, 'number', values.map(() => 'number'), values);
    return decoder.decode(wasm.HEAPU8.subarray(at, at + wasm._trax_answer_bytes()));
  } finally {
    held.forEach((at) => wasm._free(at));
  }
}

// What a call added to the program's session text: all of it after an open.
// The page keeps it, to start a fresh program from it if this one is ended.
function sessionTail(name) {
  if (name === 'trax_open' || name === 'open_link') sessionBytes = 0;
  else if (name !== 'trax_play') return undefined;
  const tail = call('trax_session_since', [sessionBytes]);
  sessionBytes += wasm._trax_answer_bytes();
  return tail;
}

// Opens the session of a link's fragment, unpacked here rather than on the
// page's main thread: a small link may unpack to megabytes. It may unpack to
// no more than the program's bound on a session (Budget.h's sessionBytes).
async function openLink(fragment) {
  return call('trax_open', [await unpack(fragment, wasm._trax_session_bytes())]);
}

// The page sends the next call once this one answered: an unpacking that waits stays in order.
self.onmessage = async ({ data: { id, name, args } }) => {
  const started = performance.now();
  try {
    const text = name === 'open_link' ? await openLink(args[0]) : call(name, args);
    const ms = performance.now() - started;
    self.postMessage({ id, text, ms, tail: sessionTail(name) });
  } catch (error) {
    // A trap or an abort leaves the program unusable: the page then starts a fresh one.
    self.postMessage({ id, error: String(error && error.message ? error.message : error), refused: error instanceof LinkError,
      crashed: error instanceof WebAssembly.RuntimeError, ms: performance.now() - started });
  }
};

try {
  wasm = await TraxModule({ wasmBinary: await programBytes() });
  self.postMessage({ ready: {
    sessionBytes: wasm._trax_session_bytes(),
    mostTolerance: wasm._trax_most_tolerance(),
    constrainPreference: wasm.UTF8ToString(wasm._trax_constrain_preference()),
  } });
} catch (error) {
  self.postMessage({ failed: String(error && error.message ? error.message : error) });
}
