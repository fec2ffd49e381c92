// Live calls: the request to the calls endpoint, every outcome and its labels,
// hostile and odd records, polling on the clock, and attempts that overlap.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnv, openPage, rowIds, counters, text, rec, T0 } from './helpers.mjs';

let env;
before(async () => { env = await startEnv(); });
after(async () => { await env.close(); });

const labels = (page) => page.evaluate(() => {
  const $ = (id) => document.getElementById(id);
  return {
    text: $('liveText').textContent, on: $('liveDot').classList.contains('on'), title: $('liveBadge').title,
    src: $('srcLabel').textContent, el: $('elDot').className, elText: $('elText').textContent,
    btn: $('connBtn').textContent, sync: $('lastSync').textContent,
  };
});
const INITIAL = {
  text: 'Beispieldaten', on: false, title: 'Beispieldaten – noch keine Verbindung zu den echten Anrufen',
  src: 'Beispieldaten', el: 'dot', btn: 'Verbinden', sync: 'Noch nicht abgerufen',
};
const FIRST_DESC = 'Holt die echten Anrufe deines Telefonassistenten mit der Stimme Mira Tannholt über den Hafenlager-Dienst. Dafür braucht es deinen Zugangsschlüssel.';
const NO_KEY = 'Trag deinen Zugangsschlüssel ein, damit die echten Anrufe geladen werden können.';
const OFFLINE = 'Anrufe konnten nicht geladen werden – Internet prüfen';
const NO_CALLS = 'Verbunden. Noch keine Anrufe – sobald die Nummer läuft, erscheinen sie hier.';

const offline = { text: 'Offline', on: false, title: OFFLINE, src: 'Beispieldaten', el: 'dot err', btn: 'Verbinden', sync: 'Abgerufen 09:05' };
const declined = (msg) => ({ text: 'Beispieldaten', on: false, title: msg, src: 'Beispieldaten', el: 'dot', btn: 'Verbinden', sync: 'Abgerufen 09:05' });
const live = (msg) => ({ text: 'Live', on: true, title: msg, src: 'Live', el: 'dot ok', btn: 'Jetzt abrufen', sync: 'Abgerufen 09:05' });
const SAMPLES = ['c1', 'c2', 'c3'];

// Opens the page with a stored key and a fixed reply; returns once an attempt
// started by the test itself has ended (the start attempt gets the same reply).
async function attempt(reply, opts = {}) {
  const o = await openPage(env, { key: 'k1', api: async () => reply, ...opts });
  await o.page.waitForFunction(() => document.readyState === 'complete');
  await o.page.evaluate(() => loadLive());
  return o;
}

describe('no key', () => {
  for (const [name, opts] of [['nothing stored', {}], ['empty key', { key: '' }], ['storage unreadable', { brokenStorage: true }]]) {
    test(name, async () => {
      const { page, context, fetched } = await openPage(env, opts);
      assert.deepEqual(await labels(page), { ...INITIAL, title: NO_KEY, elText: NO_KEY, sync: 'Abgerufen 09:05' }, 'set at once, in the start step');
      await page.clock.runFor(60000);
      await page.click('#gear');
      await page.click('#connBtn');
      assert.equal(await fetched(), 0);
      assert.deepEqual(await rowIds(page), SAMPLES);
      await context.close();
    });
  }
});

describe('the request', () => {
  test('POST, JSON content type only, body with the key, no cookies', async () => {
    const o = await openPage(env, { key: 'schlüssel "1"', api: async () => ({ body: { ok: true, calls: [] } }) });
    await o.context.addCookies([{ name: 'sid', value: 'geheim', url: 'https://hafenlager.bramlin-studios-nord.example/', sameSite: 'None', secure: true }]);
    await o.page.evaluate(() => loadLive());
    await o.requestsReach(2);
    assert.equal(o.requests.length, 2);
    for (const r of o.requests) {
      assert.equal(r.method, 'POST');
      assert.equal(r.headers['content-type'], 'application/json');
      assert.equal(r.headers.cookie, undefined);
      assert.equal(r.headers.authorization, undefined);
      assert.deepEqual(JSON.parse(r.body), { key: 'schlüssel "1"' });
    }
    await o.context.close();
  });
});

describe('outcomes', () => {
  const three = [rec('x1', { start: T0 - 1000 }), rec('x2', { start: T0 - 2000 }), rec('x3', { start: T0 - 3000 })];
  const cases = [
    ['network failure', 'abort', offline, SAMPLES],
    ['not JSON', { status: 502, contentType: 'text/html', body: '<h1>Bad Gateway</h1>' }, offline, SAMPLES],
    ['JSON null', { body: 'null' }, offline, SAMPLES],
    ['JSON 0', { body: '0' }, offline, SAMPLES],
    ['JSON empty text', { body: '""' }, offline, SAMPLES],
    ['ok false with message at 500', { status: 500, body: { ok: false, message: 'Schlüssel ungültig' } }, declined('Schlüssel ungültig'), SAMPLES],
    ['ok false without message', { body: { ok: false } }, declined('Echte Anrufe noch nicht verbunden'), SAMPLES],
    ['ok false, markup as message', { body: { ok: false, message: '<b id="inj">x</b>' } }, declined('<b id="inj">x</b>'), SAMPLES],
    ['JSON that is no object', { body: 'true' }, declined('Echte Anrufe noch nicht verbunden'), SAMPLES],
    ['ok true without calls', { body: { ok: true } }, INITIAL, SAMPLES],
    ['ok true, calls not a list', { body: { ok: true, calls: { a: 1 } } }, INITIAL, SAMPLES],
    ['ok true with a null element', { body: { ok: true, calls: [rec('x1'), null] } }, INITIAL, SAMPLES],
    ['ok true, empty list', { body: { ok: true, calls: [] } }, live(NO_CALLS), []],
    ['one call keeps the plural', { body: { ok: true, calls: [rec('x1')] } }, live('1 Anrufe vom Telefonassistenten geladen.'), ['x1']],
    ['three calls, one gone', { body: { ok: true, calls: three } }, live('2 Anrufe vom Telefonassistenten geladen.'), ['x1', 'x3'],
      { 'orva-states': '{"x2":"gone"}' }],
    ['every call gone', { body: { ok: true, calls: three } }, live(NO_CALLS), [], { 'orva-states': '{"x1":"gone","x2":"gone","x3":"gone"}' }],
  ];
  for (const [name, reply, want, rows, storage] of cases) {
    test(name, async () => {
      const { page, context, errors } = await attempt(reply, { storage: { 'orva-key': 'k1', ...storage } });
      const got = await labels(page);
      assert.equal(got.elText, want === INITIAL ? FIRST_DESC : want.title);
      delete got.elText;
      assert.deepEqual(got, want);
      assert.deepEqual(await rowIds(page), rows);
      assert.equal(await page.$('#inj'), null);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('empty live list shows the open tab\'s empty text', async () => {
    const { page, context } = await attempt({ body: { ok: true, calls: [] } });
    assert.equal(await text(page, '#list'), 'Keine offenen Rückrufe. Neue Anrufe erscheinen automatisch.');
    assert.equal(await counters(page), '0 0 0 0 0 0');
    await context.close();
  });

  test('times: computed from start in local time, the service\'s own zeit replaced', async () => {
    const calls = [
      rec('winter', { start: Date.UTC(2026, 2, 3, 8, 5), zeit: 'vom Dienst' }),
      rec('summer', { start: Date.UTC(2026, 6, 1, 22, 30) }),
      rec('zero', { start: 0 }), rec('none', { start: undefined }), rec('bad', { start: 'gestern' }),
    ];
    const { page, context } = await attempt({ body: { ok: true, calls } });
    const times = await page.evaluate(() => Object.fromEntries(calls.map((c) => [c.id, c.zeit])));
    assert.deepEqual(times, { winter: '03.03. · 09:05', summer: '02.07. · 00:30', zero: '', none: '', bad: '' });
    await context.close();
  });

  test('an id the old done map marked shows under "Erledigt"', async () => {
    const { page, context } = await attempt({ body: { ok: true, calls: [rec('x9'), rec('x1')] } },
      { storage: { 'orva-key': 'k1', 'orva-done': '{"x9":true}' } });
    assert.equal(await counters(page), '1 0 1 1 1 0');
    await page.click('#filter [data-v="done"]');
    assert.deepEqual(await rowIds(page), ['x9']);
    await context.close();
  });
});

describe('records from the service', () => {
  test('markup in every text member renders as text', async () => {
    const bad = '<img src=x onerror="window.pwned=1">"\'&amp;<script>window.pwned=2</script>';
    const r = { id: bad, start: T0, name: bad, firma: bad, nummer: bad, anliegen: bad, rueckruf: bad, prio: bad, zeit: bad, tr: [[bad, bad], ['ai', bad]] };
    const { page, context, errors } = await attempt({ body: { ok: true, calls: [r] } });
    const got = await page.evaluate(() => ({
      injected: document.querySelectorAll('#list img, #detail img, #list script, #detail script').length,
      pwned: window.pwned,
      id: document.querySelector('#list .call').dataset.id,
      name: document.querySelector('.row1 b').textContent,
      card: [...document.querySelectorAll('#detail .kv b')].map((b) => b.textContent),
      tr: [...document.querySelectorAll('#detail .tr > div')].map((d) => d.lastChild.textContent),
      href: document.querySelector('#detail a.btn')?.getAttribute('href'),
    }));
    assert.deepEqual(got, { injected: 0, pwned: undefined, id: bad, name: bad, card: [bad, bad, bad, bad], tr: [bad, bad], href: 'tel:12' });
    await page.click('#list .call');
    assert.equal(await page.getAttribute('#list .call', 'aria-current'), 'true', 'the escaped id still selects its call');
    await page.click('#detail [data-act="toggle"]');
    assert.equal(await page.evaluate((id) => st(id), bad), 'done');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('odd members still render the list and the card', async () => {
    const calls = [
      { id: 'n1', start: T0, name: 42, anliegen: null, nummer: 4410, tr: 'kein Verlauf' },
      { id: 'n2', start: T0 - 1, name: { vor: 'A' }, anliegen: ['x'], tr: [['ai']] },
      { start: T0 - 2, name: 'Ohne Id' },
      { id: 7, start: 'morgen', name: 'Zahl-Id' },
      'kein Objekt',
    ];
    const { page, context, errors } = await attempt({ body: { ok: true, calls } });
    assert.deepEqual(await page.$$eval('#list .row1 b', (b) => b.map((e) => e.textContent)), ['42', '{"vor":"A"}', 'Ohne Id', 'Zahl-Id', '']);
    assert.deepEqual(await page.$$eval('#list .av', (b) => b.map((e) => e.textContent)), ['4', '{', 'OI', 'Z', '']);
    for (let i = 1; i <= 5; i++) {
      await page.click(`#list .call:nth-child(${i})`);
      assert.ok((await text(page, '#detail')).length > 0);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('polling and overlapping attempts', () => {
  // A reply the test releases when it wants; each request gets the next one.
  function gate() {
    const waiting = [];
    return {
      api: () => new Promise((ok) => waiting.push(ok)),
      release: (i, reply) => waiting[i](reply),
      pending: () => waiting.length,
    };
  }
  // Requests arrive over the wire, after the page has made them: wait for the
  // n-th, then check that the page has made no more than n.
  async function requestsReach(o, n) {
    await o.requestsReach(n);
    assert.equal(await o.fetched(), n);
  }

  test('the second attempt starts 60,000 ms after the first has finished, then every minute', async () => {
    const g = gate();
    const o = await openPage(env, { key: 'k1', api: g.api });
    await requestsReach(o, 1);
    await o.page.clock.runFor(120000); // the first attempt is still waiting: no timer yet
    assert.equal(await o.fetched(), 1);
    g.release(0, { body: { ok: true, calls: [rec('x1')] } });
    await o.page.waitForFunction(() => document.getElementById('liveText').textContent === 'Live');
    await o.page.clock.runFor(59999);
    assert.equal(await o.fetched(), 1);
    await o.page.clock.runFor(1);
    await requestsReach(o, 2);
    await o.page.clock.runFor(60000); // the second is still open; the ticks go on regardless
    await requestsReach(o, 3);
    await o.context.close();
  });

  test('with ok true but no calls the polling still starts', async () => {
    const o = await openPage(env, { key: 'k1', api: async () => ({ body: { ok: true } }) });
    await requestsReach(o, 1);
    await o.page.clock.runFor(60000);
    await requestsReach(o, 2);
    assert.equal((await labels(o.page)).sync, 'Noch nicht abgerufen');
    await o.context.close();
  });

  test('the attempt that finishes last decides', async () => {
    const g = gate();
    const o = await openPage(env, { key: 'k1', api: g.api });
    await requestsReach(o, 1);
    await o.page.click('#gear');
    await o.page.click('#connBtn');
    assert.equal(await text(o.page, '#status'), 'Wird abgerufen …');
    await requestsReach(o, 2);
    g.release(1, { body: { ok: true, calls: [rec('neu')] } });
    await o.page.waitForFunction(() => document.querySelector('#list .call')?.dataset.id === 'neu');
    g.release(0, { body: { ok: true, calls: [rec('alt1'), rec('alt2')] } });
    await o.page.waitForFunction(() => document.querySelectorAll('#list .call').length === 2);
    assert.deepEqual(await rowIds(o.page), ['alt1', 'alt2']);
    assert.equal((await labels(o.page)).title, '2 Anrufe vom Telefonassistenten geladen.');
    await o.context.close();
  });

  test('success, then a failure: the live calls stay, labelled as sample data', async () => {
    let n = 0;
    const o = await openPage(env, { key: 'k1', api: async () => (++n === 1 ? { body: { ok: true, calls: [rec('x1')] } } : 'abort') });
    await o.page.waitForFunction(() => document.getElementById('liveText').textContent === 'Live');
    await o.page.evaluate(() => loadLive());
    assert.deepEqual(await labels(o.page), { ...offline, elText: OFFLINE });
    assert.deepEqual(await rowIds(o.page), ['x1']);
    await o.context.close();
  });

  test('a fetch between a change and its undo does not disturb the undo', async () => {
    let n = 0;
    const o = await openPage(env, { key: 'k1', api: async () => ({ body: { ok: true, calls: ++n === 1 ? [rec('x1')] : [rec('x2'), rec('x1')] } }) });
    await o.page.waitForFunction(() => document.querySelector('#list .call')?.dataset.id === 'x1');
    await o.page.click('#detail [data-act="toggle"]');
    await o.page.evaluate(() => loadLive());
    assert.deepEqual(await rowIds(o.page), ['x2']);
    await o.page.click('#undo');
    assert.deepEqual(await rowIds(o.page), ['x2', 'x1']);
    assert.equal(await o.page.evaluate(() => st('x1')), 'open');
    await o.context.close();
  });

  test('a key stored while the page is open counts from the next tick', async () => {
    const o = await openPage(env, { api: async () => ({ body: { ok: true, calls: [] } }) });
    await o.page.evaluate(() => localStorage.setItem('orva-key', 'spät'));
    assert.equal(await o.fetched(), 0);
    await o.page.clock.runFor(60000);
    await requestsReach(o, 1);
    await o.context.close();
  });
});
