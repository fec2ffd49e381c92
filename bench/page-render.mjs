// Render benchmark of the call inbox page: render() over 1,000 and 10,000
// calls in Chromium, next to the floor of a full rebuild, one innerHTML
// assignment of the same final list markup, measured in the same run.
// Prints figures; asserts nothing.  Run: node bench/page-render.mjs
import { fileURLToPath } from 'node:url';
import { launch, serveFolder } from '../tests/lib/chromium.mjs';

const DIST = fileURLToPath(new URL('../dist', import.meta.url));
const SIZES = [1000, 10000];
const RUNS = { 1000: 31, 10000: 9 };

const server = await serveFolder(DIST);
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.goto(`${server.url}/orvane-voice-assistant/index.html`);
  console.log(`Chromium ${browser.version()}; median of runs, all calls open so every one is a row`);
  console.log('calls   runs  render ms  per call µs  innerHTML ms  ratio   | with layout: render ms  innerHTML ms  ratio');
  for (const n of SIZES) {
    const r = await page.evaluate(({ n, runs }) => {
      const words = ['Film', 'Termin', 'Rechnung', 'Angebot', 'Drehtag', 'Schnitt', 'Rückfrage', 'Trailer'];
      calls = Array.from({ length: n }, (_, i) => ({
        id: 'b' + i, start: 1.7e12 + ((i * 7919) % n) * 60000, name: `Anrufer Nummer ${i}`,
        firma: i % 3 ? `Firma ${i} GmbH` : '', nummer: `0441 ${100000 + i}`,
        zeit: '14.11. · 16:20', anliegen: `${words[i % 8]} & ${words[(i + 3) % 8]} <${i}> bitte zurückrufen.`,
        rueckruf: 'Morgen', prio: i % 4 ? 'normal' : 'urgent', tr: [['ai', 'Hallo'], ['c', 'Guten Tag']],
      }));
      for (const k of Object.keys(states)) delete states[k];
      const list = document.getElementById('list');
      render();
      const markup = list.innerHTML;
      const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
      const time = (fn, layout) => {
        const t = performance.now();
        fn();
        if (layout) void document.body.offsetHeight;
        return performance.now() - t;
      };
      const out = {};
      for (const layout of [false, true]) {
        const tr = [], tf = [];
        for (let i = 0; i < runs; i++) {
          tr.push(time(() => render(), layout));
          tf.push(time(() => { list.innerHTML = markup; }, layout));
        }
        out[layout ? 'withLayout' : 'plain'] = { render: median(tr), floor: median(tf) };
      }
      if (list.innerHTML !== markup) throw new Error('render produced different markup');
      return out;
    }, { n, runs: RUNS[n] });
    const p = r.plain, l = r.withLayout;
    console.log(
      `${String(n).padStart(6)}  ${String(RUNS[n]).padStart(4)}  ${p.render.toFixed(2).padStart(9)}  ${(p.render * 1000 / n).toFixed(2).padStart(11)}` +
      `  ${p.floor.toFixed(2).padStart(12)}  ${(p.render / p.floor).toFixed(2).padStart(5)}x` +
      `  |  ${l.render.toFixed(2).padStart(20)}  ${l.floor.toFixed(2).padStart(12)}  ${(l.render / l.floor).toFixed(2).padStart(5)}x`);
  }
  console.log('target: render within 1.5x of the innerHTML floor at 1,000 calls');
} finally {
  await browser.close();
  await server.close();
}
