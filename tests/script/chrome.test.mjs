// The desktop form: the style element, the window-frame clean-up and the
// page body.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, html, closeBrowser } from './harness.mjs';

after(closeBrowser);

const STYLE = `<style>
  *{box-sizing:border-box}
  body{margin:20px;padding:30px;background:linear-gradient(#000,#333);display:flex;justify-content:center}
  .win{width:820px;border-radius:18px;box-shadow:0 10px 40px #000;margin:40px auto;border:1px solid rgb(60, 60, 60);background:#222}
  i{display:inline-block;width:12px;height:12px;border-radius:50%}
  .r{background:#ff5f57}.y{background:#febc2e}.g{background:#28c840}
  .frame{width:700px;border-radius:12px;margin:10px}
  .shadow{width:650px;box-shadow:0 0 4px #000;margin:10px}
  .narrow{width:400px;box-shadow:0 0 4px #000;margin:5px}
</style>`;

const PAGE = html(`
  <div class="win" id="win">
    <div class="tb"><div class="lights" id="g3"><i class="r"></i><i class="y"></i><i class="g"></i></div><span class="l" id="tbl">Zurück</span></div>
    <div class="body" id="main">Inhalt</div>
    <footer id="foot">Fuß</footer>
  </div>
  <div class="frame" id="f5"><div id="g5"><i class="r"></i><i class="y"></i><i class="g"></i><b>x</b><b>y</b></div></div>
  <div class="shadow" id="s4"><div class="narrow" id="n4"><div id="g4"><i class="r"></i><i></i><i></i><i></i></div></div></div>
  <div id="g16"><i class="r" style="width:16px"></i></div>
  <div id="g17"><i class="r" style="width:17px"></i></div>
  <div id="gpink"><i style="background:rgba(255, 95, 87, 0.5)"></i></div>
  <a class="back" id="back" href="/">zurück</a><span class="bx-back" id="bxback">x</span><span class="bx-wa" id="bxwa">x</span>
  <script>
    // A group that the page shows later, and one after the second clean-up.
    setTimeout(() => document.body.insertAdjacentHTML('beforeend', '<div id="late"><i class="r"></i></div>'), 300);
    setTimeout(() => document.body.insertAdjacentHTML('beforeend', '<div id="later"><i class="r"></i></div>'), 700);
  </script>`, STYLE);

// The display and the five flattening declarations, as set inline.
function inline(page, ids) {
  return page.evaluate((list) => Object.fromEntries(list.map((id) => {
    const s = document.getElementById(id).style;
    const out = {};
    for (const k of ['display', 'border-radius', 'box-shadow', 'max-width', 'width', 'margin']) {
      if (s.getPropertyValue(k)) out[k] = s.getPropertyValue(k) + (s.getPropertyPriority(k) ? '!' : '');
    }
    return [id, out];
  })), ids);
}

const hidden = (page, id) => page.evaluate((x) => getComputedStyle(document.getElementById(x)).display === 'none', id);

test('window-frame dots go in groups of up to four; wide rounded or shadowed frames around them are flattened', async () => {
  const { page, close } = await openPage({ '/index.html': PAGE }, { clock: true });
  const got = await inline(page, ['g3', 'g5', 'g4', 'g16', 'g17', 'gpink', 'win', 'f5', 's4', 'n4']);
  assert.deepEqual(got.g3, { display: 'none!' });
  assert.deepEqual(got.g4, { display: 'none!' });
  assert.deepEqual(got.g16, { display: 'none!' });
  assert.deepEqual(got.g5, {});
  assert.deepEqual(got.g17, {});
  assert.deepEqual(got.gpink, {});
  assert.deepEqual(got.n4, {}, 'a frame of 500 px or less keeps its look');
  // The style element already took the rounding and shadow of .win.
  assert.deepEqual(got.win, {});
  const flat = { 'border-radius': '0px!', 'box-shadow': 'none!', 'max-width': 'none!', width: '100%!', margin: '0px!' };
  assert.deepEqual(got.f5, flat);
  assert.deepEqual(got.s4, flat);
  await close();
});

test('the body and the .win frame take the desktop form', async () => {
  // On the fake clock the page's late groups stay out of the layout.
  const { page, close } = await openPage({ '/index.html': PAGE }, { viewport: { width: 1440, height: 900 }, clock: true });
  const r = await page.evaluate(() => {
    const b = getComputedStyle(document.body);
    const w = document.getElementById('win');
    const wr = w.getBoundingClientRect();
    const wc = getComputedStyle(w);
    const main = document.getElementById('main').getBoundingClientRect();
    const foot = document.getElementById('foot').getBoundingClientRect();
    const pick = (id) => getComputedStyle(document.getElementById(id)).display;
    const near = (a, want) => Math.abs(parseFloat(a) - want) < 0.5;
    return {
      body: [b.backgroundColor, b.backgroundImage, b.display, near(b.marginTop, 0), near(b.paddingLeft, 0), near(b.minHeight, 900),
        document.body.style.getPropertyPriority('margin'), document.body.style.getPropertyPriority('padding')],
      win: [near(wr.width, 1440), wr.height > 899.5, near(wc.borderTopLeftRadius, 0), wc.boxShadow, near(wc.borderTopWidth, 1), wc.display, wc.flexDirection],
      // The foot ends where the frame's 1 px border begins; the main part takes the rest.
      footAtBottom: near(foot.bottom, wr.bottom - 1) && main.height > 800,
      hiddenByStyle: ['tbl', 'back', 'bxback', 'bxwa'].map(pick),
      lastInHead: document.head.lastElementChild.tagName,
    };
  });
  assert.deepEqual(r, {
    body: ['rgb(28, 28, 30)', 'none', 'block', true, true, true, 'important', 'important'],
    win: [true, true, true, 'none', true, 'flex', 'column'],
    footAtBottom: true,
    hiddenByStyle: ['none', 'none', 'none', 'none'],
    lastInHead: 'STYLE',
  });
  await close();
});

test('the clean-up runs at once and 600 ms later, and at no other time', async () => {
  const { page, close } = await openPage({ '/index.html': PAGE }, { clock: true });
  await page.clock.runFor(300);
  assert.equal(await hidden(page, 'late'), false);
  await page.clock.runFor(299);
  assert.equal(await hidden(page, 'late'), false);
  await page.clock.runFor(1);
  assert.equal(await hidden(page, 'late'), true);
  await page.clock.runFor(10000);
  assert.equal(await hidden(page, 'later'), false);
  await close();
});

test('a red dot straight inside a short body does not hide the body', async () => {
  const { page, close } = await openPage({
    '/index.html': html('<div class="win">Inhalt</div><i style="display:inline-block;width:10px;height:10px;background:#ff5f57"></i>'),
  });
  const r = await page.evaluate(() => [document.body.style.display, getComputedStyle(document.body).display]);
  assert.deepEqual(r, ['', 'block']);
  await close();
});
