// The integration script's text rewriting in the program's own engine
// (WebKitGTK), on the inbox page of the test edition:
// - one hostile service text through all the rules (4,000 blanks; 50,000
//   characters without a sentence mark; " Die Mac-App " over and over
//   without a full stop), each beside ordinary sentences of the same length;
// - 1,000 text nodes added one by one to a parent that holds 5,000, and
//   straight into the body, beside 1,000 added in one go.
// A figure is the time from the page's change until the script's observer
// has rewritten it. Prints medians and ratios; asserts nothing.
//
// Needs the test edition: sh tests/e2e/build-test-program.sh
// Usage: node bench/script-texts.mjs [runs]   (default 7)
import { existsSync } from 'node:fs';
import { startDesktop, startSession, waitForInbox, TEST_BINARY } from '../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2]) || 7;

if (!existsSync(TEST_BINARY)) {
  console.error(`no test edition at ${TEST_BINARY}: build it with sh tests/e2e/build-test-program.sh`);
  process.exit(1);
}

// Ordinary sentences of a call's concern, cut to n characters.
const ORDINARY = `(n) => 'Frau Berg bittet um R\\u00fcckruf wegen der Lieferung am Dienstag. '.repeat(Math.ceil(n / 61)).slice(0, n)`;

// [name, text made in the page (JS expression), what it stands beside]
const TEXTS = [
  ['4,000 blanks', `'Hinweis zur Mac-App' + ' '.repeat(4000) + 'Ende'`],
  ['50,000 characters without a sentence mark', `('Die Mac-App kommt ' + 'bald und '.repeat(6000)).slice(0, 50000)`],
  ['" Die Mac-App " x 3,850 without a full stop', `' Die Mac-App '.repeat(3850)`],
];

// Time until the observer has rewritten a text that the page puts in a new
// paragraph: the microtask queued after the change runs after the observer's.
// The engine's clock counts whole milliseconds, so the text goes in again
// and again for at least 200 ms, and the figure is the time per text.
const timeText = (make) => `
  const done = arguments[arguments.length - 1];
  const text = (${make});
  (async () => {
    let out = 0;
    let reps = 0;
    const t0 = performance.now();
    do {
      const p = document.createElement('p');
      p.textContent = text;
      document.body.appendChild(p);
      await new Promise(queueMicrotask);
      out = p.textContent.length;
      p.remove();
      reps++;
    } while (performance.now() - t0 < 200);
    done({ ms: (performance.now() - t0) / reps, length: text.length, out });
  })();`;

// [name, set-up, change]: the set-up runs untimed, the change is timed until
// the observer is through. Each leaves the page as it found it.
const BURSTS = [
  ['1,000 text nodes one by one into a parent of 5,000',
    `const host = document.createElement('div'); host.hidden = true;
     for (let i = 0; i < 5000; i++) host.appendChild(document.createTextNode('Anruf ' + i + ' '));
     document.body.appendChild(host);`,
    `for (let i = 0; i < 1000; i++) host.appendChild(document.createTextNode('Neu im Browser ' + i + ' '));`,
    'host.remove();'],
  ['1,000 text nodes one by one into the body',
    `const added = [];`,
    `for (let i = 0; i < 1000; i++) added.push(document.body.appendChild(document.createTextNode('Neu im Browser ' + i + ' ')));`,
    'added.forEach((t) => t.remove());'],
  ['1,000 text nodes in one go (one element)',
    `const box = document.createElement('div'); box.hidden = true;
     for (let i = 0; i < 1000; i++) box.appendChild(document.createTextNode('Neu im Browser ' + i + ' '));`,
    `document.body.appendChild(box);`,
    'box.remove();'],
];

const timeBurst = ([, setup, change, undo]) => `
  const done = arguments[arguments.length - 1];
  ${setup}
  const t0 = performance.now();
  ${change}
  queueMicrotask(() => {
    const ms = performance.now() - t0;
    ${undo}
    done({ ms });
  });`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => (ms < 1 ? ms.toFixed(3) : ms < 10 ? ms.toFixed(2) : ms.toFixed(0));

async function series(session, script) {
  const list = [];
  for (let i = 0; i < RUNS; i++) list.push((await session.runAsync(script)).ms);
  return median(list);
}

const desktop = await startDesktop();
let session;
try {
  session = await startSession(desktop);
  await waitForInbox(session);
  console.log(`engine: ${await session.run('return navigator.userAgent')}; medians over ${RUNS} runs`);
  for (const [name, make] of TEXTS) {
    const probe = await session.runAsync(timeText(make));
    const hostile = await series(session, timeText(make));
    const plain = await series(session, timeText(`(${ORDINARY})(${probe.length})`));
    const ratio = hostile / Math.max(plain, 0.01);
    console.log(`${name} (${probe.length} characters, ${probe.out} left): ${fmt(hostile)} ms; ordinary sentences: ${fmt(plain)} ms; ratio ${ratio.toFixed(2)} [target <= 2: ${ratio <= 2 ? 'met' : 'MISSED'}]`);
  }
  for (const burst of BURSTS) {
    console.log(`${burst[0]}: ${fmt(await series(session, timeBurst(burst)))} ms`);
  }
} finally {
  if (session) await session.close();
  await desktop.stop();
}
