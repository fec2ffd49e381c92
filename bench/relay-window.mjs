// A relayed 64 MiB body in the real window: time from the page's fetch() of a
// same-origin /api/ address to its ArrayBuffer (through the integration
// script, hl_fetch and the bridge), beside curl's time for the same address,
// and the program's own (UI) process peak memory. Prints figures; asserts
// nothing. Needs the test edition: sh tests/e2e/build-test-program.sh
//   node bench/relay-window.mjs [runs]
import { execFile, execFileSync } from 'node:child_process';
import { promisify } from 'node:util';
import { readFileSync } from 'node:fs';
import { startDesktop, startSession, waitForInbox, TEST_BINARY, SERVICE } from '../tests/e2e/harness.mjs';
import { startService } from '../tests/e2e/stand-in.mjs';

const RUNS = Number(process.argv[2] || 3);
const SIZE = 64 * 2 ** 20;
const body = Buffer.alloc(SIZE, 0x61);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The program's own process: the one the driver started from the test binary.
function programPid() {
  const out = execFileSync('pgrep', ['-n', '-f', `^${TEST_BINARY}`], { encoding: 'utf8' }).trim();
  return Number(out);
}
const statusKiB = (pid, field) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`${field}:\\s+(\\d+)`))[1]);

const desktop = await startDesktop();
const service = await startService({ '/api/big': () => ({ headers: { 'content-type': 'application/octet-stream' }, body }) });
const session = await startSession(desktop);
try {
  await waitForInbox(session);
  const pid = programPid();
  const before = statusKiB(pid, 'VmRSS');
  const page = [];
  for (let i = 0; i < RUNS; i++) {
    const r = await session.runAsync(`const done = arguments[arguments.length - 1];
      const t0 = performance.now();
      fetch('/api/big').then((r) => r.arrayBuffer()).then((b) => done({ ms: performance.now() - t0, bytes: b.byteLength }),
        (e) => done({ error: String(e) }));`);
    if (r.error || r.bytes !== SIZE) throw new Error(`relay run failed: ${JSON.stringify(r)}`);
    page.push(r.ms / 1000);
  }
  const peak = statusKiB(pid, 'VmHWM');
  const curl = [];
  for (let i = 0; i < RUNS; i++) {
    // Asynchronous: the stand-in serving curl runs in this process.
    const { stdout } = await promisify(execFile)('curl', ['-sk', '-o', '/dev/null', '-w', '%{time_total}', SERVICE + '/api/big']);
    curl.push(Number(stdout));
  }
  console.log(`64 MiB relayed, ${RUNS} runs (median)`);
  console.log(`page fetch -> ArrayBuffer: ${median(page).toFixed(3)} s   (runs: ${page.map((s) => s.toFixed(3)).join(' ')})`);
  console.log(`curl -o /dev/null:        ${median(curl).toFixed(3)} s`);
  console.log(`ratio: ${(median(page) / median(curl)).toFixed(1)}x`);
  console.log(`UI process: resident before ${(before / 1024).toFixed(0)} MiB, peak ${(peak / 1024).toFixed(0)} MiB`);
} finally {
  await session.close();
  await service.close();
  await desktop.stop();
}
