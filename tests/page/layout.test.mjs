// The document and its look: head, what the desktop restyling relies on,
// the narrow-window rule, hidden sections, label styles, clipping of long
// texts, the sparks and reduced motion. Also writes the screenshots to out/.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startEnv, openPage } from './helpers.mjs';

const OUT = fileURLToPath(new URL('../../out/', import.meta.url));
let env;
before(async () => { env = await startEnv(); mkdirSync(OUT, { recursive: true }); });
after(async () => { await env.close(); });

const style = (page, sel, props) => page.$eval(sel, (el, props) => {
  const cs = getComputedStyle(el);
  return props.map((p) => cs[p]);
}, props);

describe('document', () => {
  test('head in order, logos inline, footer text nodes apart', async () => {
    const { page, context, errors } = await openPage(env);
    const head = await page.evaluate(() => [...document.head.children].map((e) =>
      [e.tagName.toLowerCase(), e.getAttribute('charset') || e.getAttribute('name') || e.getAttribute('rel') || '',
        e.getAttribute('content') || e.getAttribute('href') || (e.tagName === 'TITLE' ? e.textContent : '')].join(' ')));
    assert.deepEqual(head, [
      'meta utf-8 ',
      'meta viewport width=device-width,initial-scale=1,viewport-fit=cover',
      'meta theme-color #141416',
      'link manifest manifest.webmanifest',
      'link icon ../assets/appicons/orvane-voice-assistant-180.png',
      'link apple-touch-icon ../assets/appicons/orvane-voice-assistant-180.png',
      'title  Orvane Voice Assistant',
      'style  ',
    ]);
    const doc = await page.evaluate(() => {
      const imgs = [...document.images];
      const r = imgs[0].getBoundingClientRect();
      const foot = document.querySelector('.foot span');
      return {
        mode: document.compatMode, lang: document.documentElement.lang,
        imgs: imgs.map((i) => [i.src.slice(0, 22), i.naturalWidth, i.naturalHeight, i.alt, i.closest('a').href, i.closest('a').title]),
        headerLogo: [r.height, r.top < 140, imgs[0].closest('.head') !== null],
        dot: getComputedStyle(document.querySelector('.lights i')).backgroundColor,
        foot: [...foot.childNodes].map((n) => n.textContent),
        scripts: document.scripts.length, sheets: document.querySelectorAll('link[rel=stylesheet]').length,
      };
    });
    assert.equal(doc.mode, 'CSS1Compat');
    assert.equal(doc.lang, 'de');
    const logo = ['data:image/png;base64,', 400, 81, 'Bramlin Studios Nord', 'https://www.bramlin-studios-nord.example/', 'www.bramlin-studios-nord.example'];
    assert.deepEqual(doc.imgs, [logo, logo]);
    assert.deepEqual(doc.headerLogo, [16, true, true]);
    assert.equal(doc.dot, 'rgb(255, 95, 87)');
    assert.deepEqual(doc.foot, ['Version 1.0.0 · ', 'Browser']);
    assert.deepEqual([doc.scripts, doc.sheets], [1, 0]);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('look', () => {
  let page, context;
  before(async () => ({ page, context } = await openPage(env)));
  after(async () => { await context.close(); });

  test('hidden wins over the flex display of the panel and the main area', async () => {
    assert.deepEqual(await style(page, '#conn', ['display']), ['none']);
    await page.evaluate(() => { document.getElementById('main').hidden = true; });
    assert.deepEqual(await style(page, '#main', ['display']), ['none']);
    await page.evaluate(() => { document.getElementById('main').hidden = false; });
    assert.deepEqual(await style(page, '#main', ['display']), ['flex']);
  });

  test('single-item labels show plain, two-item labels spaced and bold', async () => {
    await page.click('#gear');
    const ls = ['letterSpacing', 'fontWeight'];
    assert.deepEqual(await style(page, '.left:nth-child(2) .lbl span', ls), ['normal', '400']);
    assert.deepEqual(await style(page, '#detail .lbl span', ls), ['normal', '400']);
    assert.deepEqual(await style(page, '#detail .lbl', ['marginTop']), ['0px']);
    for (const sel of ['.left .lbl span:first-child', '#conn .lbl span:first-child']) {
      const [spacing, weight] = await style(page, sel, ls);
      assert.equal(weight, '600', sel);
      assert.ok(parseFloat(spacing) > 1, `${sel} spaced: ${spacing}`);
    }
    assert.deepEqual(await style(page, '#lastSync', ls), ['normal', '400']);
  });

  test('small text in the transcript box is 10 px; disabled buttons look disabled', async () => {
    await page.evaluate(() => { calls[0].tr = []; render(); });
    assert.deepEqual(await style(page, '#detail .tr .small', ['fontSize', 'color']), ['10px', 'rgb(161, 161, 166)']);
    assert.deepEqual(await style(page, '#detail .tr', ['fontSize']), ['13px'], 'the rule is the small text\'s own');
    const look = ['opacity', 'cursor'];
    assert.deepEqual(await style(page, '#keyDel', look), ['0.4', 'default'], 'no key stored: "Entfernen" is disabled');
    assert.deepEqual(await style(page, '#keyForm [type="submit"]', look), ['1', 'pointer']);
    await page.evaluate(() => { calls[0].nummer = ''; render(); });
    for (const sel of ['#detail .btns3 > :nth-child(1)', '#detail [data-act="copy"]']) {
      assert.deepEqual(await style(page, sel, look), ['0.4', 'default'], sel);
    }
  });

  test('the gear stays highlighted while the panel is open', async () => {
    await page.mouse.move(5, 890);
    assert.deepEqual(await style(page, '#gear', ['color', 'borderTopColor']), ['rgb(255, 255, 255)', 'rgba(139, 92, 246, 0.5)']);
    await page.click('#gear');
    await page.mouse.move(5, 890);
    assert.deepEqual(await style(page, '#gear', ['color']), ['rgb(161, 161, 166)']);
  });

  test('long texts: name ends in an ellipsis, concern after two lines, card values break, transcript scrolls', async () => {
    await page.evaluate(() => {
      const long = 'Sehr'.repeat(40);
      calls = [{ id: 'l', start: 1, name: 'Ein sehr langer Anrufername, der nicht in eine Zeile passt, auf keinen Fall',
        anliegen: 'Ein Anliegen, das so lang ist, dass es über viele Zeilen laufen würde. '.repeat(6),
        nummer: long, rueckruf: long, tr: Array.from({ length: 30 }, (_, i) => [i % 2 ? 'c' : 'ai', 'Zeile ' + i]) }];
      render();
    });
    const m = await page.evaluate(() => {
      const b = document.querySelector('.row1 b');
      const p = document.querySelector('.call p');
      const kv = document.querySelector('.kv b');
      const tr = document.querySelector('.tr');
      const lh = parseFloat(getComputedStyle(p).fontSize) * 1.4;
      return {
        ellipsis: getComputedStyle(b).textOverflow, cut: b.scrollWidth > b.clientWidth, nameLines: b.getBoundingClientRect().height < 20,
        twoLines: p.clientHeight < 2.5 * lh && p.scrollHeight > p.clientHeight,
        kvFits: kv.scrollWidth <= kv.clientWidth + 1,
        tr: [tr.clientHeight <= 180, tr.scrollHeight > 180, getComputedStyle(tr).overflowY],
      };
    });
    assert.deepEqual(m, { ellipsis: 'ellipsis', cut: true, nameLines: true, twoLines: true, kvFits: true, tr: [true, true, 'auto'] });
  });
});

describe('narrow windows', () => {
  for (const [width, cols, text] of [[680, 1, 'none'], [681, 2, 'block']]) {
    test(`${width} px: ${cols} column(s)`, async () => {
      const { page, context } = await openPage(env, { viewport: { width, height: 900 } });
      const got = await page.evaluate(() => ({
        cols: getComputedStyle(document.querySelector('.cols')).gridTemplateColumns.split(' ').length,
        text: getComputedStyle(document.getElementById('liveText')).display,
        dot: document.getElementById('liveDot').getBoundingClientRect().width,
      }));
      assert.deepEqual(got, { cols, text, dot: 6 });
      if (width === 680) await page.screenshot({ path: `${OUT}page-680.png`, fullPage: true });
      await context.close();
    });
  }

  test('screenshot at 1440 x 900', async () => {
    const { page, context } = await openPage(env);
    await page.screenshot({ path: `${OUT}page-1440x900.png` });
    await page.click('#gear');
    await page.screenshot({ path: `${OUT}page-1440x900-panel.png` });
    await context.close();
  });
});

describe('sparks', () => {
  // Position (lengths as numbers: the engine keeps about six significant
  // digits), and the flight of each particle: duration and distance.
  const sparks = (page) => page.$$eval('.spark', (s) => s.map((e) => {
    const a = e.getAnimations()[0];
    const end = a ? new DOMMatrix(a.effect.getKeyframes().at(-1).transform) : null;
    return {
      inBody: e.parentElement === document.body, left: parseFloat(e.style.left), top: parseFloat(e.style.top),
      ms: a ? a.effect.getTiming().duration : 0, dist: end ? Math.hypot(end.e, end.f) : 0,
    };
  }));
  const near = (a, b) => Math.abs(a - b) < 0.01;

  test('a primary button sparks from its centre; other buttons do not; each particle goes when its flight ends', async () => {
    const { page, context } = await openPage(env);
    await page.click('[data-act="copy"]');
    await page.click('.btn.danger');
    assert.equal((await sparks(page)).length, 0);
    // Löschen moved the selection to c2, whose card has "Erledigt".
    const box = await page.$eval('[data-act="toggle"]', (b) => { const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2, r.left, r.top]; });
    await page.mouse.click(box[2] + 3, box[3] + 3); // near the corner
    const s = await sparks(page);
    assert.equal(s.length, 16);
    for (const p of s) {
      assert.ok(p.inBody && near(p.left, box[0]) && near(p.top, box[1]), JSON.stringify({ p, box }));
      assert.ok(p.ms >= 550 && p.ms < 900, `duration ${p.ms}`);
      assert.ok(p.dist >= 24 - 0.01 && p.dist < 68 + 0.01, `distance ${p.dist}`);
    }
    // The animations run on the compositor's clock, not the page's: end them
    // rather than wait for them.
    await page.evaluate(() => document.getAnimations().forEach((a) => a.finish()));
    await page.waitForFunction(() => document.querySelectorAll('.spark').length === 0);
    await context.close();
  });

  test('reduced motion: no sparks and a still logo', async () => {
    const { page, context } = await openPage(env, { reducedMotion: 'reduce' });
    await page.click('[data-act="toggle"]');
    await page.click('#gear');
    await page.click('#connBtn');
    assert.equal((await sparks(page)).length, 0);
    await page.hover('.head .bxlink');
    assert.deepEqual(await style(page, '.head .bxlink', ['transform', 'transitionDuration']), ['none', '0s']);
    await context.close();
  });
});
