// The call list: counters, tab counts, sorts, search, empty texts, the list
// foot and how the selection moves.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnv, openPage, rowIds, selectedIds, counters, text, rec, T0 } from './helpers.mjs';

let env;
before(async () => { env = await startEnv(); });
after(async () => { await env.close(); });

const search = (page, s) => page.fill('#q', s);
const tab = (page, v) => page.click(`#filter [data-v="${v}"]`);
const listText = (page) => text(page, '#list');

describe('sample calls, nothing stored', () => {
  let page, context;
  before(async () => ({ page, context } = await openPage(env)));
  after(async () => { await context.close(); });

  test('first drawing', async () => {
    assert.deepEqual(await rowIds(page), ['c1', 'c2', 'c3']);
    assert.deepEqual(await selectedIds(page), ['c1']);
    assert.equal(await counters(page), '3 2 1 3 1 0');
    assert.equal(await page.isVisible('#main'), true);
    const row = await page.$eval('#list .call', (r) => ({
      cls: r.className, av: r.querySelector('.av').textContent, name: r.querySelector('.row1 b').textContent,
      time: r.querySelector('.row1 time').textContent, tag: r.querySelector('.tag').className + '|' + r.querySelector('.tag').textContent,
      type: r.type,
    }));
    assert.deepEqual(row, { cls: 'call', av: 'WH', name: 'Wiebke Harmsen', time: '14.11. · 16:20', tag: 'tag urgent|DRINGEND', type: 'button' });
  });

  test('sorts', async () => {
    for (const [v, want] of [['urgent', ['c1', 'c3', 'c2']], ['old', ['c3', 'c2', 'c1']], ['new', ['c1', 'c2', 'c3']]]) {
      await page.selectOption('#sort', v);
      assert.deepEqual(await rowIds(page), want, v);
    }
  });

  test('search', async () => {
    const cases = [
      ['  FEINKOST ', ['c1']], // trimmed, any case
      ['harmsen harmsen', ['c1']], // runs across the blank between name and firm
      ['lühring', ['c2']],
      ['e. v.', ['c3']], // firm
      ['mitschnitte', ['c3']], // concern
      ['0441', ['c1', 'c3']],
      ['04410187342', []], // the number as written, with its blank
      ['dienstag', []], // callback time and transcript are not searched
      ['   ', ['c1', 'c2', 'c3']],
      ['', ['c1', 'c2', 'c3']],
    ];
    for (const [term, want] of cases) {
      await search(page, term);
      assert.deepEqual(await rowIds(page), want, JSON.stringify(term));
      if (!want.length) assert.equal(await listText(page), 'Nichts gefunden.');
      assert.equal(await counters(page), '3 2 1 3 1 0', 'counts ignore the search');
    }
  });

  test('search and sort keep the selection while it is shown', async () => {
    await page.click('#list .call[data-id="c3"]');
    assert.deepEqual(await selectedIds(page), ['c3']);
    await search(page, '0441');
    assert.deepEqual(await selectedIds(page), ['c3']);
    await page.selectOption('#sort', 'old');
    assert.deepEqual(await selectedIds(page), ['c3']);
    await search(page, 'lühring'); // hides c3
    assert.deepEqual(await selectedIds(page), ['c2']);
    await search(page, '');
    assert.deepEqual(await selectedIds(page), ['c2']);
    await page.selectOption('#sort', 'new');
  });

  test('tab clicks select the first call, also on the chosen tab', async () => {
    await page.click('#list .call[data-id="c2"]');
    await tab(page, 'open');
    assert.deepEqual(await selectedIds(page), ['c1']);
    await tab(page, 'done');
    assert.deepEqual(await rowIds(page), ['c4']);
    assert.deepEqual(await selectedIds(page), ['c4']);
    assert.deepEqual(await page.$$eval('#filter button', (bs) => bs.map((b) => b.getAttribute('aria-pressed'))), ['false', 'true', 'false']);
    assert.equal(await page.getAttribute('#list .call', 'class'), 'call done');
    await tab(page, 'trash');
    assert.equal(await listText(page), 'Papierkorb ist leer.');
    assert.equal(await text(page, '#listfoot'), '');
    assert.equal(await text(page, '#detail'), 'Hier erscheinen die Details zum Anruf.');
    await search(page, ' ');
    assert.equal(await listText(page), 'Nichts gefunden.', 'blanks count as a search for the empty text');
    await search(page, '');
    await tab(page, 'open');
  });
});

describe('empty texts and the list foot', () => {
  test('empty tabs', async () => {
    const { page, context } = await openPage(env, {
      storage: { 'orva-states': '{"c1":"done","c2":"done","c3":"done"}' },
    });
    assert.equal(await listText(page), 'Keine offenen Rückrufe. Neue Anrufe erscheinen automatisch.');
    await page.evaluate(() => { for (const id of ['c1', 'c2', 'c3', 'c4']) states[id] = 'open'; render(); });
    await tab(page, 'done');
    assert.equal(await listText(page), 'Noch nichts erledigt.');
    await context.close();
  });

  test('the empty-trash link stands while the trash holds calls, even when the search hides them', async () => {
    const { page, context } = await openPage(env, { storage: { 'orva-states': '{"c1":"trash","c2":"trash"}' } });
    assert.equal(await text(page, '#listfoot'), '', 'only on the trash tab');
    await tab(page, 'trash');
    assert.deepEqual(await rowIds(page), ['c1', 'c2']);
    await search(page, 'kein treffer');
    assert.equal(await listText(page), 'Nichts gefunden.');
    const link = await page.$eval('#listfoot button', (b) => [b.type, b.className, b.dataset.act, b.textContent]);
    assert.deepEqual(link, ['button', 'linkbtn', 'empty', 'Papierkorb leeren']);
    await context.close();
  });
});

describe('order and identity of odd lists', () => {
  test('equal starts keep list order; a missing start is the oldest', async () => {
    const { page, context } = await openPage(env);
    await page.evaluate(() => {
      const r = (id, start, prio = 'normal') => ({ id, start, prio, name: id, anliegen: '' });
      calls = [r('a', 100), r('b', 100, 'urgent'), r('nostart', undefined), r('c', 100), r('d', 100, 'urgent'), r('zero', 0, 'urgent'), r('text', 'abc')];
      render();
    });
    const order = async (v) => { await page.selectOption('#sort', v); return (await rowIds(page)).join(' '); };
    assert.equal(await order('new'), 'a b c d nostart zero text');
    assert.equal(await order('urgent'), 'b d zero a c nostart text');
    assert.equal(await order('old'), 'nostart zero text a b c d');
    await context.close();
  });

  test('two records with the same id share the selection; the card shows the first', async () => {
    const { page, context } = await openPage(env);
    await page.evaluate(() => {
      calls = [{ id: 'x', start: 2, name: 'Erste' }, { id: 'x', start: 1, name: 'Zweite' }, { id: 'y', start: 3, name: 'Dritte' }];
      render();
    });
    await page.click('#list .call:nth-child(2)');
    assert.deepEqual(await selectedIds(page), ['x', 'x']);
    assert.equal(await text(page, '#detail h2'), 'Erste');
    await context.close();
  });
});

describe('long lists', () => {
  const live = (calls) => openPage(env, { key: 'k1', api: async () => ({ body: { ok: true, calls } }) })
    .then(async (o) => { await o.page.waitForFunction(() => document.getElementById('srcLabel').textContent === 'Live'); return o; });

  test('10,000 calls: every one a row, and a click deep in the list selects that call', async () => {
    const n = 10000;
    const { page, context, errors } = await live(Array.from({ length: n }, (_, i) => rec(`l${i}`, { start: T0 - i * 1000, name: `Anrufer ${i}` })));
    assert.equal(await page.$$eval('#list .call', (rows) => rows.length), n);
    for (const i of [7777, 50, 9999]) {
      await page.locator('#list .call').nth(i).click();
      assert.deepEqual(await selectedIds(page), [`l${i}`]);
      assert.equal(await text(page, '#detail h2'), `Anrufer ${i}`);
    }
    await page.fill('#q', 'anrufer 99');
    assert.deepEqual((await rowIds(page)).slice(0, 3), ['l99', 'l990', 'l991']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a redraw keeps the rows in view where they were', async () => {
    // Short or no concerns: these rows are lower than the height guessed for rows not yet drawn.
    const { page, context } = await live(Array.from({ length: 600 }, (_, i) => rec(`s${i}`, { start: T0 - i * 1000, anliegen: i % 3 ? 'kurz' : '' })));
    // Scroll down as a user would, each part drawn before the next.
    for (let i = 0; i <= 540; i += 20) {
      await page.evaluate((i) => document.querySelectorAll('#list .call')[i].scrollIntoView({ block: 'center' }), i);
      await page.waitForFunction((i) => document.querySelectorAll('#list .call')[i].checkVisibility({ contentVisibilityAuto: true }), i);
    }
    const top = () => page.$eval('#list .call[data-id="s540"]', (r) => r.getBoundingClientRect().top);
    const before = await top();
    const near = async (what) => { const now = await top(); assert.ok(Math.abs(now - before) < 1, `${what}: ${before} -> ${now}`); };
    await page.click('#list .call[data-id="s540"]');
    await near('row click');
    assert.deepEqual(await selectedIds(page), ['s540']);
    await page.evaluate(() => loadLive());
    await near('poll');
    // Typing while scrolled away from the focused search field.
    await page.evaluate(() => { const q = document.getElementById('q'); q.value = 'anrufer s5'; q.dispatchEvent(new Event('input')); });
    assert.equal((await rowIds(page)).length, 111, 'the rows above s500 but s5 and s50 to s59 are hidden');
    await near('search');
    await context.close();
  });
});
