// Hostile call records from the service: members that are objects whose
// "toString" or "valueOf" is no function, lists, "__proto__" members, huge
// numbers, markup, line breaks and NUL. Each goes through the live fetch into
// the list, the card, the sorts, the search, the actions with undo and the copy.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnv, openPage, rowIds, selectedIds, text, T0 } from './helpers.mjs';

let env;
before(async () => { env = await startEnv(); });
after(async () => { await env.close(); });

// How the page shows a member: text as it is, absent and null empty, objects and lists as JSON.
const txt = (v) => (typeof v === 'string' ? v : v == null ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v));
// What the HTML parser makes of a text: line breaks become LF; NUL is dropped
// from element text and becomes U+FFFD in attribute values.
const inText = (s) => s.replace(/\r\n?/g, '\n').replace(/\0/g, '');
const inAttr = (s) => s.replace(/\r\n?/g, '\n').replace(/\0/g, '\uFFFD');

const MEMBERS = ['id', 'start', 'name', 'firma', 'nummer', 'anliegen', 'rueckruf', 'prio', 'tr'];
// Raw JSON, so that "__proto__" stays an own member as the service would send it.
const HOSTILE = [
  ['toString no function', '{"toString":0}'],
  ['valueOf no function', '{"valueOf":0}'],
  ['toString, valueOf and toJSON no functions', '{"toString":0,"valueOf":0,"toJSON":0}'],
  ['a list holding such an object', '[{"toString":0},"<b>x</b>",[1]]'],
  ['an object with a __proto__ member', '{"__proto__":{"toString":0},"id":"fremd"}'],
  ['a huge number', '1e308'],
  ['markup', JSON.stringify('<img src=x onerror="window.pwned=1"><script>window.pwned=2</script>&amp;"\'')],
  ['line breaks and NUL', JSON.stringify('a\r\nb\rc\u0000d 0441')],
];

// One record per member, that member hostile, and one plain record; newest first.
function reply(raw) {
  const recs = MEMBERS.map((m, i) => {
    const r = { id: `h-${m}`, start: T0 - (i + 1) * 60000, name: `Anrufer ${m}`, firma: 'Firma', nummer: `0441 ${i}`,
      anliegen: `Anliegen ${m}`, rueckruf: 'morgen', prio: 'normal', tr: [['ai', 'Hallo']] };
    return JSON.stringify({ ...r, [m]: '@@' }).replace('"@@"', raw);
  });
  recs.push(JSON.stringify({ id: 'plain', start: T0, name: 'Plain', nummer: '0441 9', anliegen: 'A', prio: 'urgent' }));
  const body = `{"ok":true,"calls":[${recs.join(',')}]}`;
  return { body, records: JSON.parse(body).calls };
}

async function open(body) {
  const o = await openPage(env, { key: 'k1', clipboard: 'ok', api: async () => ({ body }) });
  await o.page.waitForFunction(() => document.getElementById('srcLabel').textContent === 'Live');
  return o;
}

const injected = (page) => page.evaluate(() => [window.pwned, document.querySelectorAll('#list img, #detail img, #list script, #detail script, #list b b').length]);
const st = (page, key) => page.evaluate((k) => st(k), key);
// The selected rows' ids and the card's heading, in one look.
const shown = (page) => page.evaluate(() => [
  [...document.querySelectorAll('#list .call[aria-current="true"]')].map((r) => r.dataset.id),
  document.querySelector('#detail h2')?.textContent,
]);
async function select(page, key) {
  const i = (await rowIds(page)).indexOf(inAttr(key));
  assert.ok(i >= 0, `row of ${JSON.stringify(key)}`);
  await page.locator('#list .call').nth(i).click();
  assert.deepEqual(await selectedIds(page), [inAttr(key)]);
}

describe('hostile members through the live fetch', () => {
  for (const [what, raw] of HOSTILE) {
    test(what, async () => {
      const { body, records } = reply(raw);
      const { page, context, errors } = await open(body);
      const keys = records.map((r) => txt(r.id));
      const hostileKey = txt(JSON.parse(raw));
      assert.equal(await text(page, '#elText'), `${records.length} Anrufe vom Telefonassistenten geladen.`);
      assert.deepEqual((await rowIds(page)).sort(), keys.map(inAttr).sort(), 'every record is a row');

      // The card shows the call the row click selected, and "Erledigt" with
      // its undo acts on that call and no other.
      const rows = await rowIds(page);
      for (const r of records) {
        const key = txt(r.id);
        await page.locator('#list .call').nth(rows.indexOf(inAttr(key))).click();
        assert.deepEqual(await shown(page), [[inAttr(key)], inText(txt(r.name))], `row and card of ${key}`);
        await page.locator('#detail [data-act="toggle"]').dispatchEvent('click');
        assert.deepEqual(await page.evaluate((ks) => ks.map(st), keys), keys.map((k) => (k === key ? 'done' : 'open')));
        await page.locator('#undo').dispatchEvent('click');
      }
      assert.deepEqual(await page.evaluate((ks) => ks.map(st), keys), keys.map(() => 'open'));

      // Copy writes the number as shown; the call link dials its digits.
      await select(page, 'h-nummer');
      const nummer = txt(JSON.parse(raw));
      assert.equal(await page.getAttribute('#detail a.btn', 'href'), `tel:${nummer.replace(/[^0-9+]/g, '')}`);
      await page.click('#detail [data-act="copy"]');
      await page.waitForFunction(() => window.copied.length === 1);
      assert.deepEqual(await page.evaluate(() => window.copied), [nummer]);

      // Sorts: every row stays; a time that is no number counts as 0.
      const startKey = 'h-start';
      const atZero = typeof JSON.parse(raw) !== 'number';
      for (const [sort, first] of [['new', !atZero], ['old', atZero], ['urgent', false]]) {
        await page.selectOption('#sort', sort);
        const ids = await rowIds(page);
        assert.equal(ids.length, records.length, sort);
        if (first) assert.equal(ids[0], startKey, sort);
        else assert.notEqual(ids[0], startKey, sort);
      }
      await page.selectOption('#sort', 'new');

      // Search finds the hostile text in the four searched members only (a
      // search field cannot hold line breaks).
      if (!/[\r\n]/.test(hostileKey)) {
        await page.fill('#q', hostileKey);
        assert.deepEqual((await rowIds(page)).sort(), ['h-anliegen', 'h-firma', 'h-name', 'h-nummer']);
        await page.fill('#q', '');
      }

      // The way of the call with the hostile id through the trash, each step
      // undone; it is the only call there, so the trash tab always selects it.
      const id = hostileKey;
      await select(page, id);
      await page.click('#detail [data-act="trash"]');
      await page.click('#filter [data-v="trash"]');
      const steps = [
        ['#detail [data-act="restore"]', 'open'], ['#undo', 'trash'], ['#detail [data-act="purge"]', 'gone'], ['#undo', 'trash'],
        ['#listfoot [data-act="empty"]', 'gone'], ['#undo', 'trash'],
      ];
      assert.deepEqual(await selectedIds(page), [inAttr(id)]);
      for (const [sel, want] of steps) {
        await page.click(sel);
        assert.equal(await st(page, id), want, sel);
        assert.deepEqual(await selectedIds(page), want === 'trash' ? [inAttr(id)] : [], `selection after ${sel}`);
      }
      assert.deepEqual((await page.evaluate(() => JSON.parse(localStorage.getItem('orva-states'))))[id], 'trash');
      assert.deepEqual(await injected(page), [undefined, 0]);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe('records shaped to mislead', () => {
  test('a __proto__ member never becomes the record\'s prototype', async () => {
    const body = `{"ok":true,"calls":[
      {"id":"p1","start":${T0},"name":"Echt","anliegen":"A","__proto__":{"id":"fremd","name":"Fremd","prio":"urgent","nummer":"0441 999","tr":[["ai","fremd"]]}},
      {"start":${T0 - 1},"__proto__":{"id":"geist","name":"Geist"}}]}`;
    const { page, context, errors } = await open(body);
    assert.deepEqual(await rowIds(page), ['p1', '']);
    assert.deepEqual(await page.$$eval('#list .row1 b', (b) => b.map((e) => e.textContent)), ['Echt', '']);
    const card = await page.evaluate(() => [...document.querySelectorAll('#detail .dh .tag, #detail .kv b, #detail .tr, #detail .btns3 > :first-child')].map((e) => e.textContent));
    assert.deepEqual(card, ['RÜCKRUF', '–', '–', 'A', 'Kein Gesprächsverlauf vorhanden.', 'Keine Nummer']);
    assert.equal(await text(page, '#cUrgent'), '0');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('ids that differ only in what the parser changes still select their own call', async () => {
    const calls = [['a\r\nb', 'Eins'], ['a\nb', 'Zwei'], ['x\u0000', 'Drei'], ['x\uFFFD', 'Vier']]
      .map(([id, name], i) => ({ id, name, start: T0 - i }));
    const { page, context } = await open(JSON.stringify({ ok: true, calls }));
    for (const [i, name] of [[3, 'Vier'], [0, 'Eins'], [2, 'Drei'], [1, 'Zwei']]) {
      await page.locator('#list .call').nth(i).click();
      assert.equal(await text(page, '#detail h2'), name);
      await page.click('#detail [data-act="toggle"]');
      assert.equal(await st(page, calls[i].id), 'done', name);
      await page.click('#undo');
    }
    await context.close();
  });

  test('a card that cannot be built never leaves the last call\'s card and buttons', async () => {
    const { page, context } = await openPage(env);
    await page.evaluate(() => { transcriptHtml = () => { throw new Error('kaputt'); }; });
    await page.click('#list .call[data-id="c3"]');
    assert.deepEqual(await selectedIds(page), ['c3']);
    assert.equal(await text(page, '#detail'), 'Hier erscheinen die Details zum Anruf.');
    assert.equal(await page.$('#detail [data-act]'), null);
    await context.close();
  });
});
