// The system's chromium, headless, driven by playwright-core; and the built
// page served by python's http.server on a free port of 127.0.0.1. Shared by
// the tests here and the page's benchmarks (bench/web).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const CHROMIUM = '/usr/bin/chromium';
// Without the background-networking flags, a closed network refuses
// chromium's own connections many at a time.
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
export const SKIP = 77;
// How long a wait for the page's own signal (data-ready, a dialog's close,
// the program idle) may last before it fails: no verdict, only a backstop
// against a page that hangs, far beyond what a busy machine and a slowed
// page take (a quiet run's longest wait is under 10 s).
export const BACKSTOP_MS = 180000;

// The built page's folder; exits, saying to build it, when one of `files` is not there.
export function builtPage(dir, files) {
  const pageDir = resolve(dir);
  if (files.some((name) => !existsSync(join(pageDir, name)))) {
    console.error(`${pageDir} holds no built page: run make web`);
    process.exit(1);
  }
  return pageDir;
}

// Exits with SKIP, saying why; under CI (CI set and not empty) nothing may pass
// as a skip, so the same reason fails the run (as tests/skipping.py has it).
export function skip(reason) {
  if (process.env.CI) {
    console.log(`FAIL: skipped under CI: ${reason}`);
    process.exit(1);
  }
  console.log(`SKIP: ${reason}`);
  process.exit(SKIP);
}

async function playwright() {
  try {
    return await import('playwright-core');
  } catch (error) {
    console.error(`playwright-core is missing (run npm ci in tests/web, or make web-test-deps): ${error.message}`);
    process.exit(1);
  }
}

// A fresh profile each time, with `extra` flags. skip()s when chromium cannot start.
export async function openBrowser(extra = []) {
  const { chromium } = await playwright();
  if (!existsSync(CHROMIUM)) {
    skip(`${CHROMIUM} is not installed (Debian package chromium)`);
  }
  const profile = mkdtempSync(join(tmpdir(), 'trax-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM, headless: true, args: [...ARGS, ...extra], acceptDownloads: true, timeout: BACKSTOP_MS,
    });
    context.setDefaultTimeout(BACKSTOP_MS);
  } catch (error) {
    rmSync(profile, { recursive: true, force: true });
    skip(`chromium cannot start: ${error.message.split('\n')[0]}`);
  }
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// An init script that holds back the program's answers as a slow machine
// would: each message of the page's worker reaches the page `delay` ms after
// it was sent (window.traxProgram.delay may change it), in order, and none
// while window.traxProgram.hold() holds them, until release().
export function slowProgram(delay) {
  const program = { delay, held: false };
  const pending = [];  // {deliver, due}
  let waking = false;
  const pump = () => {
    while (pending.length > 0 && !program.held && !waking) {
      const wait = pending[0].due - performance.now();
      if (wait > 0) {
        waking = true;
        setTimeout(() => { waking = false; pump(); }, wait);
        return;
      }
      pending.shift().deliver();
    }
  };
  program.hold = () => { program.held = true; };
  program.release = () => { program.held = false; pump(); };
  window.traxProgram = program;
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    get onmessage() { return super.onmessage; }
    set onmessage(handler) {
      super.onmessage = handler && ((event) => {
        pending.push({ deliver: () => handler.call(this, event), due: performance.now() + program.delay });
        pump();
      });
    }
  };
}

// Slows the page's own thread `rate` times (Chromium's CPU throttling); 1: not at all.
export async function throttle(context, page, rate) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  return cdp;
}

// Serves `dir`; resolves to {url, close} once the server listens.
export function servePage(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    const listening = (chunk) => {
      said += chunk;
      const port = said.match(/port (\d+)/);
      if (!port) return;
      server.stdout.off('data', listening);
      server.stdout.resume();
      server.stderr.resume();
      resolve({ url: `http://127.0.0.1:${port[1]}/`, close: () => server.kill() });
    };
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', listening);
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`http.server stopped (${code}): ${said}`)));
  });
}
