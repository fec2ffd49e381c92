// The script's frame: the run-once guard, when the desktop form starts, the
// canvas-app switch, and the one-medium rule.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, html, closeBrowser, svgData, SITE } from './harness.mjs';

after(closeBrowser);

const PAGE = html(`
  <header><a id="brand" href="https://other.example/brand"><img id="logo" src="${svgData(400, 81)}" style="height:16px"></a></header>
  <div id="g3"><i style="display:inline-block;width:12px;height:12px;background:#ff5f57"></i><i></i><i></i></div>
  <p id="txt">Läuft im Browser</p>
  <a id="out" href="https://example.com/out">out</a>
  <main id="main">Inhalt</main>
  <script>
    // What the page's own parse-time script finds.
    window.__atParse = { lastInHead: document.head.lastElementChild.tagName, txt: document.getElementById('txt').textContent };
    document.getElementById('txt').textContent = 'Nur in diesem Browser';
  </script>`, '<meta name="x">');

// The parts of the desktop form that a page can see, and what reached the
// bridge for one outside window.open, one relayed fetch and one link click.
async function state(p) {
  await p.evaluate(() => { window.__calls.length = 0; });
  await p.evaluate(() => window.open('https://example.com/w'));
  await p.evaluate(() => fetch('/api/x').then((r) => r.text()));
  await p.click('#out');
  return p.evaluate(() => ({
    flag: window.__orvaneWin,
    styles: document.querySelectorAll('head style').length,
    wrappers: document.querySelectorAll('.bxl').length,
    dotsHidden: document.getElementById('g3').style.display === 'none',
    txt: document.getElementById('txt').textContent,
    calls: window.__calls.map((c) => c.cmd),
  }));
}

const ALL = ['opener|open_url', 'hl_fetch', 'opener|open_url'];

test('a second copy of the script changes nothing; a new document starts afresh', async () => {
  const { page: p, close } = await openPage({ '/index.html': PAGE, '/two.html': PAGE }, { copies: 2 });
  const want = { flag: 1, styles: 1, wrappers: 1, dotsHidden: true, txt: 'Nur auf diesem PC', calls: ALL };
  await p.waitForSelector('.bxl');
  assert.deepEqual(await state(p), want);
  await p.evaluate(() => { window.__calls.length = 0; });
  await p.click('#logo');
  assert.deepEqual(await p.evaluate(() => window.__calls.map((c) => c.args.url)), [SITE]);
  await p.goto('http://app.localhost/two.html');
  await p.waitForSelector('.bxl');
  assert.deepEqual(await state(p), want);
  await close();
});

test('a set run-once flag stops the script entirely', async () => {
  const { page: p, close } = await openPage({ '/index.html': PAGE }, {
    // The page is kept in place, since nothing cancels the outside link now.
    before: ['window.__orvaneWin = "ja"; addEventListener("click", (e) => e.preventDefault());'],
  });
  const s = await state(p);
  assert.deepEqual(s, { flag: 'ja', styles: 0, wrappers: 0, dotsHidden: false, txt: 'Nur in diesem Browser', calls: [] });
  await close();
});

test('the desktop form waits for the end of parsing, after the page\'s own scripts', async () => {
  const { page: p, close } = await openPage({ '/index.html': PAGE });
  assert.deepEqual(await p.evaluate(() => window.__atParse), { lastInHead: 'META', txt: 'Läuft im Browser' });
  await close();
});

test('__orvaneCanvasApp, when true at the end of parsing, keeps the page as it is; links and relay still work', async () => {
  // [how the page sets the flag, whether the desktop form comes]
  const cases = [
    ['window.__orvaneCanvasApp = true', false],
    ['window.__orvaneCanvasApp = 1', false],
    ['window.__orvaneCanvasApp = 0', true],
    ['window.__orvaneCanvasApp = ""', true],
    ['document.addEventListener("DOMContentLoaded", () => { window.__orvaneCanvasApp = true; })', true],
  ];
  for (const [code, desktop] of cases) {
    const body = PAGE.replace('</body>', `<script>${code}</script></body>`);
    const { page: p, close } = await openPage({ '/index.html': body });
    // The desktop form comes at the end of parsing, before the load that
    // openPage waits for; only the logo may come at a later try.
    if (desktop) await p.waitForSelector('.bxl');
    const s = await state(p);
    assert.deepEqual(s, desktop
      ? { flag: 1, styles: 1, wrappers: 1, dotsHidden: true, txt: 'Nur auf diesem PC', calls: ALL }
      : { flag: 1, styles: 0, wrappers: 0, dotsHidden: false, txt: 'Nur in diesem Browser', calls: ALL }, code);
    if (!desktop) {
      // Unwrapped, the logo is an ordinary outside link.
      await p.click('#logo');
      assert.deepEqual((await p.evaluate(() => window.__calls)).slice(-1)[0].args, { url: 'https://other.example/brand' }, code);
      assert.equal(await p.evaluate(() => getComputedStyle(document.body).marginTop), '8px', code);
    }
    await close();
  }
});

// A second of silence as 8-bit PCM.
function wav() {
  const n = 8000;
  const b = Buffer.alloc(44 + n, 128);
  b.write('RIFF', 0); b.writeUInt32LE(36 + n, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22);
  b.writeUInt32LE(8000, 24); b.writeUInt32LE(8000, 28); b.writeUInt16LE(1, 32); b.writeUInt16LE(8, 34);
  b.write('data', 36); b.writeUInt32LE(n, 40);
  return { type: 'audio/wav', body: b };
}

test('starting one medium pauses every other one that plays', async () => {
  const { page: p, close } = await openPage({
    '/index.html': html(`
      <audio id="a1" src="/s.wav" muted loop></audio>
      <div><audio id="a2" src="/s.wav" muted loop></audio></div>
      <video id="v1" src="/s.wav" muted loop></video>
      <div id="d"></div>`),
    '/s.wav': wav(),
  });
  const r = await p.evaluate(async () => {
    const el = (id) => document.getElementById(id);
    const paused = () => ['a1', 'a2', 'v1'].map((id) => el(id).paused);
    const out = [];
    await el('a1').play();
    out.push(paused());
    await el('v1').play();
    out.push(paused());
    await el('a2').play();
    await el('a1').play();
    out.push(paused());
    el('d').dispatchEvent(new Event('play'));
    out.push(paused());
    return out;
  });
  assert.deepEqual(r, [
    [false, true, true],
    [true, true, false],
    [false, true, true],
    [false, true, true],
  ]);
  await close();
});
