// Decoding a relayed 64 MiB body in the page, in the program's own engine
// (WebKitGTK): atob with a byte loop (the old way), Uint8Array.fromBase64
// (the way the integration script takes where the engine has it), and a
// data: address fetched and read as an ArrayBuffer. The Base64 text is made
// in the page, so the bridge's own transfer is not part of the figures.
// Prints the median of each way and new / old; asserts nothing.
//
// Needs the test edition: sh tests/e2e/build-test-program.sh
// Usage: node bench/relay-decode.mjs [runs]   (default 5)
import { existsSync } from 'node:fs';
import { startDesktop, startSession, waitForInbox, TEST_BINARY } from '../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2]) || 5;
const SIZE = 64 * 1024 * 1024;

if (!existsSync(TEST_BINARY)) {
  console.error(`no test edition at ${TEST_BINARY}: build it with sh tests/e2e/build-test-program.sh`);
  process.exit(1);
}

// Each way decodes window.__b64 and answers the time in ms and a checksum of
// the bytes, so a way that decodes wrongly shows.
const WAYS = {
  'atob + byte loop (old)': `
    const s = atob(window.__b64);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return bytes;`,
  'Uint8Array.fromBase64 (new)': `
    return Uint8Array.fromBase64(window.__b64);`,
  'data: address fetched': `
    const r = await fetch('data:application/octet-stream;base64,' + window.__b64);
    return new Uint8Array(await r.arrayBuffer());`,
};

const measure = (body) => `
  const done = arguments[arguments.length - 1];
  (async () => {
    const t0 = performance.now();
    const bytes = await (async () => { ${body} })();
    const ms = performance.now() - t0;
    let sum = 0;
    for (let i = 0; i < bytes.length; i += 4099) sum = (sum * 31 + bytes[i]) >>> 0;
    return { ms, length: bytes.length, sum };
  })().then(done, (e) => done({ error: String(e) }));`;

// A 64 MiB body of pseudo-random bytes and its Base64 text, made in the page.
const PREPARE = `
  const done = arguments[arguments.length - 1];
  const bytes = new Uint8Array(${SIZE});
  const words = new Uint32Array(bytes.buffer);
  let x = 2463534242;
  for (let i = 0; i < words.length; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; words[i] = x >>> 0; }
  let b64;
  if (bytes.toBase64) b64 = bytes.toBase64();
  else {
    const parts = [];
    for (let i = 0; i < bytes.length; i += 0x8000) parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    b64 = btoa(parts.join(''));
  }
  window.__b64 = b64;
  let sum = 0;
  for (let i = 0; i < bytes.length; i += 4099) sum = (sum * 31 + bytes[i]) >>> 0;
  done({ length: b64.length, sum, engine: navigator.userAgent, fromBase64: typeof Uint8Array.fromBase64 });`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const desktop = await startDesktop();
let session;
try {
  session = await startSession(desktop);
  await waitForInbox(session);
  const prep = await session.runAsync(PREPARE);
  console.log(`engine: ${prep.engine}`);
  console.log(`body: ${SIZE} bytes, Base64 text ${prep.length} characters; Uint8Array.fromBase64: ${prep.fromBase64}`);
  const times = Object.fromEntries(Object.keys(WAYS).map((k) => [k, []]));
  // The ways take turns, so a busy moment of the machine falls on all of them.
  for (let run = 0; run < RUNS; run++) {
    for (const [name, body] of Object.entries(WAYS)) {
      const r = await session.runAsync(measure(body));
      if (r.error) { times[name].error = r.error; continue; }
      if (r.length !== SIZE || r.sum !== prep.sum) times[name].error = `wrong bytes (${r.length})`;
      times[name].push(r.ms);
    }
  }
  const med = {};
  for (const [name, list] of Object.entries(times)) {
    if (list.error) { console.log(`${name}: ${list.error}`); continue; }
    med[name] = median(list);
    console.log(`${name}: median ${med[name].toFixed(0)} ms over ${list.length} runs  (${list.map((t) => t.toFixed(0)).join(' ')})`);
  }
  const [oldWay, newWay] = Object.keys(WAYS);
  if (med[oldWay] && med[newWay]) {
    const ratio = med[newWay] / med[oldWay];
    console.log(`new / old: ${ratio.toFixed(3)}  [target <= 0.5: ${ratio <= 0.5 ? 'met' : 'MISSED'}]`);
  }
} finally {
  if (session) await session.close();
  await desktop.stop();
}
