// The bridge to the program: the host and the plug-in compiled to
// WebAssembly (trax.js), run by a worker (worker.js) so that the page's main
// thread only draws and answers the user. Calls go to the worker one at a
// time, in order; each answer is the program's text (JSON, where a
// non-finite number is null). A call that runs past the watchdog's time, that
// the user stops, or that the program fails on (a trap or an abort, after
// which it cannot go on), ends the worker: a fresh one starts, and the page
// opens in it the session it kept (onRestart).

// Well beyond the longest call the bounds on a session allow (some 15 s in
// a browser); a test may shorten it with the page's query `?watchdog=MS`.
const WATCHDOG_MS = 60000;
const LEAST_WATCHDOG_MS = 100;
// A call running this long shows that the program is working, with Stop.
const BUSY_MS = 300;

export const timings = [];     // the WebAssembly call of each answer, in ms
export const roundTrips = [];  // each call from its post to its answer on the main thread, in ms

// The reason of a call that did not answer because its program was ended.
export class Stopped extends Error {}
// Why the worker refused what a call gave it (a link that holds no session).
export class Refused extends Error {}

let worker = null;
let ready = false;
let broken = null;     // why no program could start: every call fails with it
let bounds = null;     // {sessionBytes, mostTolerance, constrainPreference}, as the program answered when it started
let nextId = 1;
let inFlight = null;   // the call the worker is running: {id, name, args, sent, resolve, reject}
const waiting = [];    // calls not sent yet: {name, args, coalesce, resolve, reject}
let watchdog = null;
let busyTimer = null;
let busy = false;
let idleWaiters = [];
const restartListeners = [];
const busyListeners = [];
// The next call goes once the tasks an answer started are done (a call they
// make too): a message to ourselves comes after them, and unlike a timer it
// is not slowed in a tab out of sight.
let answering = false;
const nextTurn = new MessageChannel();
nextTurn.port1.onmessage = () => {
  answering = false;
  send();
  if (!inFlight) setBusy(false);
};

const watchdogMs = (() => {
  const asked = Number(new URLSearchParams(location.search).get('watchdog'));
  return Number.isFinite(asked) && asked >= LEAST_WATCHDOG_MS && asked < WATCHDOG_MS ? asked : WATCHDOG_MS;
})();

function keep(list, value) {
  list.push(value);
  if (list.length > 10000) list.splice(0, 5000);
}

function setBusy(now) {
  if (busy === now) return;
  busy = now;
  busyListeners.forEach((listener) => listener(now));
}

// Resolves with the program's bounds once it has started.
function launch() {
  ready = false;
  worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
  return new Promise((resolve, reject) => {
    const fail = (reason) => {
      broken = reason;
      [...waiting.splice(0)].forEach((c) => c.reject(new Error(reason)));
      reject(new Error(reason));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (!ready) fail(event.message || 'the program\'s worker could not start');
    };
    worker.onmessage = ({ data }) => {
      if (data.failed) {
        fail(data.failed);
      } else if (data.ready) {
        bounds = data.ready;
        ready = true;
        worker.onmessage = ({ data: answer }) => answered(answer);
        resolve(bounds);
        send();
      }
    };
  });
}

export function start() {
  return launch();
}

function send() {
  if (inFlight || !ready || waiting.length === 0) return;
  const next = waiting.shift();
  let args;
  try {
    args = typeof next.args === 'function' ? next.args() : next.args;
  } catch (error) {
    next.reject(error);
    send();
    return;
  }
  // The answers before it said there is nothing to send.
  if (args === null) {
    next.resolve(undefined);
    send();
    if (!inFlight) setBusy(false);
    settle();
    return;
  }
  const id = nextId++;
  inFlight = { ...next, id, args, sent: performance.now() };
  worker.postMessage({ id, name: next.name, args });
  watchdog = setTimeout(() => restart(false), watchdogMs);
  busyTimer = setTimeout(() => setBusy(true), BUSY_MS);
}

function answered(answer) {
  if (!inFlight || answer.id !== inFlight.id) return;
  const call = inFlight;
  inFlight = null;
  clearTimeout(watchdog);
  clearTimeout(busyTimer);
  keep(timings, answer.ms);
  keep(roundTrips, performance.now() - call.sent);
  if (answer.crashed) {
    end(call, { cause: 'failed', reason: answer.error });
    return;
  }
  if (answer.error !== undefined) call.reject(answer.refused ? new Refused(answer.error) : new Error(answer.error));
  else call.resolve({ text: answer.text, tail: answer.tail, args: call.args });
  answering = true;
  nextTurn.port2.postMessage(null);
  settle();
}

// Ends the program at once (Stop, or the watchdog): the call it runs and those
// waiting fail with Stopped, and a fresh program starts. Nothing when it is idle.
function restart(stopped) {
  const ended = inFlight;
  if (!ended) return;
  clearTimeout(watchdog);
  clearTimeout(busyTimer);
  inFlight = null;
  end(ended, { cause: stopped ? 'stopped' : 'watchdog', reason: stopped ? 'stopped' : `ran past ${watchdogMs / 1000} s` });
}

// The program is gone or of no more use: `ended` and the calls waiting fail
// with Stopped(reason), and a fresh program starts.
function end(ended, { cause, reason }) {
  worker.terminate();
  const seconds = (performance.now() - ended.sent) / 1000;
  [ended, ...waiting.splice(0)].forEach((c) => c.reject(new Stopped(reason)));
  setBusy(false);
  launch().catch(() => {});  // a program that cannot start fails the calls that wait for it
  restartListeners.forEach((listener) => listener({ cause, reason, stopped: cause === 'stopped', seconds, name: ended.name, args: ended.args }));
  settle();
}

export function stop() {
  restart(true);
}

// listener({cause, reason, stopped, seconds, name, args}) once a program was
// ended (cause 'stopped', 'watchdog', or 'failed' with the program's error as
// its reason) and a fresh one is starting; the calls sent from now on go to it.
export function onRestart(listener) {
  restartListeners.push(listener);
}

// listener(busy): a call has run long (true), or the program has answered (false).
export function onBusy(listener) {
  busyListeners.push(listener);
}

// Sends a call after those before it (a program's function, or 'open_link':
// trax_open of a link's session): `args` (whole numbers and strings), or a
// function that makes them when the call is sent, once every answer before
// it was shown; it may return null, and then nothing is sent. A call with `coalesce` set
// takes the place of the last one waiting with the same `coalesce` (a pointer
// move that the next one makes stale), whose promise then resolves to undefined.
// Resolves to {text, tail, args}: the answer, what the call added to the
// program's session text (all of it after an open), and the arguments sent.
export function request(name, args, { coalesce = null } = {}) {
  if (broken) return Promise.reject(new Error(broken));
  return new Promise((resolve, reject) => {
    const last = waiting[waiting.length - 1];
    if (coalesce !== null && last && last.coalesce === coalesce) {
      waiting.pop();
      last.resolve(undefined);
    }
    waiting.push({ name, args, coalesce, resolve, reject });
    if (!answering) send();
  });
}

export function call(name, ...args) {
  return request(name, args).then((answer) => answer.text);
}

// The calls whose answer is JSON; rejects when the call or its answer fails.
export function callJson(name, ...args) {
  return call(name, ...args).then((text) => JSON.parse(text));
}

// The largest session the program takes, in bytes; a larger one is refused unread.
export function sessionBytes() {
  return bounds.sessionBytes;
}

// The most a session's tolerance line may say, in document units.
export function mostTolerance() {
  return bounds.mostTolerance;
}

// The key of the preference that holds the constrain angle.
export function constrainPreference() {
  return bounds.constrainPreference;
}

function settle() {
  if (idleWaiters.length === 0) return;
  // After the tasks an answer queued: they may send a call of their own.
  setTimeout(() => {
    if (inFlight || waiting.length > 0) return;
    const resolved = idleWaiters;
    idleWaiters = [];
    resolved.forEach((resolve) => resolve());
  }, 0);
}

// Resolves once no call runs or waits, and what the answers started is done.
export function idle() {
  return new Promise((resolve) => {
    idleWaiters.push(resolve);
    settle();
  });
}
