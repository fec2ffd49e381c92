// Render benchmark of the call inbox page in Chromium, at 1,000 and 10,000
// calls: what the user waits for after a change, that is the page's script
// plus the style and layout of its new markup (layout forced by reading the
// body's height), beside the floor of a full rebuild: one innerHTML
// assignment of the same list markup, alone and with its layout.
//   render        render() called directly
//   tab           a click on the tab "Offen"
//   search        one keystroke in the search field (every call still matches)
//   poll          one fetch attempt whose reply carries all calls (fetch stubbed
//                 in the page, so JSON reading and copying count, the network not)
//   next frame    render() until the next frame has run (paint included; rough,
//                 it waits for the frame's turn)
// Prints medians; asserts nothing.  Run: node bench/page-render.mjs
import { fileURLToPath } from 'node:url';
import { launch, serveFolder } from '../tests/lib/chromium.mjs';

const DIST = fileURLToPath(new URL('../dist', import.meta.url));
// Other sizes may be given: node bench/page-render.mjs 100000
const SIZES = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [1000, 10000];
const runsFor = (n) => (n <= 1000 ? 31 : n <= 10000 ? 11 : 5);

// Runs in the page: builds n calls, times each case, returns medians in ms.
async function measure({ n, runs }) {
  const words = ['Film', 'Termin', 'Rechnung', 'Angebot', 'Drehtag', 'Schnitt', 'Rückfrage', 'Trailer'];
  const received = Array.from({ length: n }, (_, i) => ({
    id: 'b' + i, start: 1.7e12 + ((i * 7919) % n) * 60000, name: `Anrufer Nummer ${i}`,
    firma: i % 3 ? `Firma ${i} GmbH` : '', nummer: `0441 ${100000 + i}`,
    anliegen: `${words[i % 8]} & ${words[(i + 3) % 8]} <${i}> bitte zurückrufen, es geht um einen Termin im Januar.`,
    rueckruf: 'Morgen', prio: i % 4 ? 'normal' : 'urgent', tr: [['ai', 'Hallo'], ['c', 'Guten Tag']],
  }));
  // The reply as bytes, as they come from the network.
  const reply = new TextEncoder().encode(JSON.stringify({ ok: true, calls: received }));
  localStorage.setItem('orva-key', 'bench');
  window.fetch = async () => new Response(reply, { headers: { 'content-type': 'application/json' } });
  for (const k of Object.keys(states)) delete states[k];
  sel = null;
  await loadLive();

  const list = document.getElementById('list');
  const markup = list.innerHTML;
  const layout = () => void document.body.offsetHeight;
  const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
  const nextFrame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
  const search = document.getElementById('q');
  const openTab = document.querySelector('#filter [data-v="open"]');
  let key = 0;
  const cases = {
    'innerHTML': () => { list.innerHTML = markup; },
    'innerHTML + layout': () => { list.innerHTML = markup; layout(); },
    'render': () => render(),
    'render + layout': () => { render(); layout(); },
    'tab + layout': () => { openTab.click(); layout(); },
    'search + layout': () => {
      search.value = ++key % 2 ? 'anrufer' : 'anrufe';
      search.dispatchEvent(new Event('input'));
      layout();
    },
    'poll + layout': async () => { await loadLive(); layout(); },
    'render, next frame': async () => { render(); await nextFrame(); },
  };
  // Every round runs each case once, in a new order, so that garbage
  // collection and machine load fall on every case alike.
  const times = Object.fromEntries(Object.keys(cases).map((name) => [name, []]));
  let seed = 1;
  const order = () => Object.keys(cases).map((name) => [(seed = (seed * 48271) % 2147483647), name]).sort((a, b) => a[0] - b[0]).map((x) => x[1]);
  for (let i = -2; i < runs; i++) { // two rounds to warm up, not counted
    for (const name of order()) {
      const fn = cases[name];
      await nextFrame(); // start each run on a settled page
      const t = performance.now();
      await fn();
      if (i >= 0) times[name].push(performance.now() - t);
      if (i === runs - 1 && list.innerHTML !== markup) throw new Error(`${name} drew other rows`);
    }
  }
  const out = Object.fromEntries(Object.entries(times).map(([name, xs]) => [name, median(xs)]));
  out.rows = list.querySelectorAll('.call').length;
  return out;
}

const server = await serveFolder(DIST);
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(`${server.url}/orvane-voice-assistant/index.html`);
  console.log(`Chromium ${browser.version()}; median ms of the runs; every call open, so every call is a row`);
  for (const n of SIZES) {
    const r = await page.evaluate(measure, { n, runs: runsFor(n) });
    const floor = r.innerHTML;
    console.log(`\n${n} calls, ${r.rows} rows, ${runsFor(n)} runs`);
    for (const [name, ms] of Object.entries(r)) {
      if (name === 'rows') continue;
      console.log(`  ${name.padEnd(20)} ${ms.toFixed(1).padStart(8)} ms  ${(ms / floor).toFixed(2).padStart(5)}x innerHTML`);
    }
  }
  console.log('\ntarget: render + layout at 10,000 calls within 1.5x of innerHTML alone');
} finally {
  await browser.close();
  await server.close();
}
