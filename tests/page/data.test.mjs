// Call data at start: the sample calls, the stored state map "orva-states",
// the carry-over of the older "orva-done" map, and storage that fails.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnv, openPage, storedStates, counters } from './helpers.mjs';

let env;
before(async () => { env = await startEnv(); });
after(async () => { await env.close(); });

const sampleStates = (page) => page.evaluate(() => ['c1', 'c2', 'c3', 'c4'].map(st).join(' '));

describe('start-up of the states', () => {
  const cases = [
    ['nothing stored', {}, 'open open open done'],
    ['old map takes c4 its own mark', { 'orva-done': '{"c4":false}' }, 'open open open open'],
    ['old map with 0 counts as false', { 'orva-done': '{"c4":0}' }, 'open open open open'],
    ['old map marks c2 done', { 'orva-done': '{"c2":true}' }, 'open done open done'],
    ['stored open beats both marks', { 'orva-states': '{"c4":"open"}', 'orva-done': '{"c4":true}' }, 'open open open open'],
    ['stored states are used', { 'orva-states': '{"c1":"trash","c3":"done"}' }, 'trash open done done'],
    ['an empty stored state means open and gives way to the old map', { 'orva-states': '{"c1":""}', 'orva-done': '{"c1":true}' }, 'done open open done'],
    ['states not JSON', { 'orva-states': '{oops' }, 'open open open done'],
    ['states a list', { 'orva-states': '["c1"]' }, 'open open open done'],
    ['states null', { 'orva-states': 'null' }, 'open open open done'],
    ['old map not JSON is skipped', { 'orva-done': 'nope', 'orva-states': '{"c2":"done"}' }, 'open done open done'],
    ['old map a list is skipped', { 'orva-done': '[true,true]' }, 'open open open done'],
    ['old map a bare true is skipped', { 'orva-done': 'true' }, 'open open open done'],
  ];
  for (const [name, storage, want] of cases) {
    test(name, async () => {
      const { page, errors, context } = await openPage(env, { storage });
      assert.equal(await sampleStates(page), want);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('a true old mark for an unknown id enters the map as done', async () => {
    const { page, context } = await openPage(env, { storage: { 'orva-done': '{"x9":true,"x8":false}' } });
    assert.deepEqual(await page.evaluate(() => [st('x9'), st('x8'), st('nie-gesehen')]), ['done', 'open', 'open']);
    await context.close();
  });

  test('nothing is written until the first change, which writes the whole map', async () => {
    const { page, context } = await openPage(env);
    assert.equal(await storedStates(page), null);
    await page.click('[data-act="toggle"]'); // c1 -> done
    assert.deepEqual(await storedStates(page), { c1: 'done', c4: 'done' });
    await context.close();
  });

  test('a bad stored text is replaced by a valid map at the first change', async () => {
    const { page, context } = await openPage(env, { storage: { 'orva-states': '{oops' } });
    await page.click('[data-act="trash"]');
    assert.deepEqual(await storedStates(page), { c1: 'trash', c4: 'done' });
    assert.equal(await page.evaluate(() => localStorage.getItem('orva-done')), null, 'the old map is never written');
    await context.close();
  });

  test('states survive a reload', async () => {
    const { page, context } = await openPage(env);
    await page.click('[data-act="trash"]');
    await page.reload();
    assert.equal(await sampleStates(page), 'trash open open done');
    await context.close();
  });

  test('ids that are names of object members are ordinary ids', async () => {
    const { page, context } = await openPage(env, { storage: { 'orva-states': '{"constructor":"trash"}' } });
    assert.deepEqual(await page.evaluate(() => [st('constructor'), st('toString'), st('__proto__')]), ['trash', 'open', 'open']);
    await page.evaluate(() => { setState('__proto__', 'done'); setState('toString', 'trash'); });
    assert.deepEqual(await page.evaluate(() => [st('__proto__'), st('toString')]), ['done', 'trash']);
    assert.deepEqual(await storedStates(page), { constructor: 'trash', c4: 'done', ['__proto__']: 'done', toString: 'trash' });
    await context.close();
  });
});

describe('storage that throws on every access', () => {
  test('the page starts from the samples, works in memory, and forgets on reload', async () => {
    const { page, errors, context } = await openPage(env, { brokenStorage: true });
    assert.equal(await sampleStates(page), 'open open open done');
    assert.equal(await counters(page), '3 2 1 3 1 0');
    await page.click('[data-act="toggle"]');
    assert.equal(await sampleStates(page), 'done open open done');
    assert.equal(await page.textContent('#toastText'), 'Nach „Erledigt“ verschoben');
    await page.click('#undo');
    assert.equal(await sampleStates(page), 'open open open done');
    await page.click('[data-act="trash"]');
    await page.reload();
    assert.equal(await sampleStates(page), 'open open open done');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('esc and ini', () => {
  test('cases', async () => {
    const { page, context } = await openPage(env);
    const got = await page.evaluate(() => ({
      esc: [esc('a & b'), esc('<i x="1">'), esc("O'Neil"), esc(42), esc(null), esc('&amp;'), esc({ toString: 0, a: '<' })],
      ini: [ini('Wiebke Harmsen'), ini('Kulturhaus Brinkweg'), ini('anton'), ini(''), ini('a  b'), ini(' b c'),
        ini('eins zwei drei'), ini('ä\tb c'), ini('😀 x')],
    }));
    assert.deepEqual(got.esc, ['a &amp; b', '&lt;i x=&quot;1&quot;&gt;', "O'Neil", '42', '', '&amp;amp;', '{&quot;toString&quot;:0,&quot;a&quot;:&quot;&lt;&quot;}']);
    assert.deepEqual(got.ini, ['WH', 'KB', 'A', '', 'A', 'B', 'EZ', 'ÄC', '😀X']);
    await context.close();
  });
});
