// The relay of a page's own service requests through hl_fetch, and what
// goes to the web view's own fetch instead.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, html, closeBrowser, HL, ORIGIN } from './harness.mjs';

after(closeBrowser);

const FILES = { '/inbox/index.html': html('<p>inbox</p>') };
const AT = { path: '/inbox/index.html' };

// Runs a fetch written as code in the page; gives the relay requests it made
// and what the page got back.
function run(page, code) {
  return page.evaluate(async (src) => {
    window.__calls.length = 0;
    const out = {};
    try {
      const r = await (0, eval)(src);
      out.status = r.status;
      out.text = r.body === null ? null : await r.text();
    } catch (e) {
      out.error = typeof e === 'string' ? `text:${e}` : e.name;
    }
    out.relayed = window.__calls.filter((c) => c.cmd === 'hl_fetch').map((c) => c.args);
    return out;
  }, code);
}

test('same-origin requests under /api/ and /.netlify/ are relayed, everything else goes to the own fetch', async () => {
  const { page, close } = await openPage(FILES, AT);
  // [fetch call, relayed address, or null when the web view's fetch gets it]
  const cases = [
    ["fetch('/api/calls')", `${HL}/api/calls`],
    ["fetch('/api/calls?limit=5&x=%41')", `${HL}/api/calls?limit=5&x=%41`],
    ["fetch('/api/calls?a=ü b')", `${HL}/api/calls?a=%C3%BC%20b`],
    ["fetch('/api/calls#top')", `${HL}/api/calls`],
    ["fetch('/api/calls?')", `${HL}/api/calls`],
    ["fetch('/api/calls?#x')", `${HL}/api/calls`],
    ["fetch('/api/a b/ä')", `${HL}/api/a%20b/%C3%A4`],
    ["fetch('/api/')", `${HL}/api/`],
    ["fetch('/.netlify/functions/calls')", `${HL}/.netlify/functions/calls`],
    ["fetch('../api/x')", `${HL}/api/x`],
    [`fetch('${ORIGIN}/api/x')`, `${HL}/api/x`],
    ["fetch(new URL('/api/u', location.href))", `${HL}/api/u`],
    ["fetch(new Request('/api/r'))", `${HL}/api/r`],
    ["fetch('/api')", null],
    ["fetch('/API/x')", null],
    ["fetch('/Api/x')", null],
    ["fetch('/apis/x')", null],
    ["fetch('/netlify/x')", null],
    ["fetch('api/x')", null], // below the page's folder
    ["fetch('/x/api/y')", null],
    ["fetch('http://other.localhost/api/x')", null],
    ["fetch('http://app.localhost:8080/api/x')", null],
    ["fetch('https://app.localhost/api/x')", null],
    [`fetch('${HL}/api/x')`, null],
  ];
  for (const [code, want] of cases) {
    const r = await run(page, code);
    if (want) {
      assert.deepEqual(r.relayed.map((q) => q.url), [want], code);
      assert.deepEqual([r.status, r.text], [200, 'relayed'], code);
    } else {
      assert.deepEqual(r.relayed, [], code);
      assert.equal(r.status, 200, code);
      assert.match(JSON.parse(r.text).net, /^GET /, code);
    }
  }
  await close();
});

test('the relay request carries the method in capitals, text bodies only and the named headers', async () => {
  const { page, close } = await openPage(FILES, AT);
  await page.evaluate(() => { document.cookie = 'sid=geheim; path=/'; });
  const u = `${HL}/api/x`;
  // [fetch call, relay request]
  const cases = [
    ["fetch('/api/x')", { url: u, method: 'GET', body: null, headers: {} }],
    ["fetch('/api/x', {method: 'post', body: '{\"a\":1}'})", { url: u, method: 'POST', body: '{"a":1}', headers: {} }],
    ["fetch('/api/x', {method: 'Patch'})", { url: u, method: 'PATCH', body: null, headers: {} }],
    ["fetch('/api/x', {body: 'q'})", { url: u, method: 'GET', body: 'q', headers: {} }],
    ["fetch('/api/x', {method: 'HEAD', body: 'q'})", { url: u, method: 'HEAD', body: 'q', headers: {} }],
    ["fetch('/api/x', {method: 'POST', body: ''})", { url: u, method: 'POST', body: '', headers: {} }],
    ["fetch('/api/x', {method: 'POST', body: new URLSearchParams('a=1')})", { url: u, method: 'POST', body: null, headers: {} }],
    ["fetch('/api/x', {method: 'POST', body: new FormData()})", { url: u, method: 'POST', body: null, headers: {} }],
    ["fetch('/api/x', {method: 'POST', body: new Blob(['a'])})", { url: u, method: 'POST', body: null, headers: {} }],
    ["fetch('/api/x', {method: 'POST', body: new Uint8Array([1])})", { url: u, method: 'POST', body: null, headers: {} }],
    ["fetch(new Request('/api/x', {method: 'POST', body: 'b', headers: {'X-A': '1'}}))", { url: u, method: 'POST', body: null, headers: {} }],
    ["fetch(new Request('/api/x', {method: 'PUT'}), {method: 'delete'})", { url: u, method: 'DELETE', body: null, headers: {} }],
    ["fetch('/api/x', {headers: {'X-Zeta': '1', 'Content-Type': 'application/json', 'aBc': 'v'}})",
      { url: u, method: 'GET', body: null, headers: { abc: 'v', 'content-type': 'application/json', 'x-zeta': '1' } }],
    ["fetch('/api/x', {headers: [['X-A', '1'], ['x-a', '2'], ['Accept', '*/*']]})",
      { url: u, method: 'GET', body: null, headers: { accept: '*/*', 'x-a': '1, 2' } }],
    ["fetch('/api/x', {headers: new Headers({Authorization: 'Bearer k'})})",
      { url: u, method: 'GET', body: null, headers: { authorization: 'Bearer k' } }],
    ["fetch('/api/x', {headers: {'bad name': 'v', 'X-Ok': '1'}})", { url: u, method: 'GET', body: null, headers: {} }],
    ["fetch('/api/x', {headers: {'X-A': 'a\\nb'}})", { url: u, method: 'GET', body: null, headers: {} }],
  ];
  for (const [code, want] of cases) {
    const r = await run(page, code);
    assert.equal(r.relayed.length, 1, code);
    // Compared as text, so the order of the header names counts too.
    assert.equal(JSON.stringify(r.relayed[0]), JSON.stringify(want), code);
  }
  await close();
});

// The engine's Base64 decoder, counted; and an engine without it, where the
// script decodes with atob.
const DECODERS = [
  ['Uint8Array.fromBase64', `const f = Uint8Array.fromBase64; window.__native = 0;
    Uint8Array.fromBase64 = function () { window.__native++; return f.apply(this, arguments); };`],
  ['atob', 'delete Uint8Array.fromBase64; window.__native = 0;'],
];

for (const [decoder, before] of DECODERS) {
  test(`relay replies become responses; error texts reject as plain text (${decoder})`, async () => {
    const { page, close } = await openPage(FILES, { ...AT, before: [before] });
    const got = await page.evaluate(async () => {
      const bytes = Array.from({ length: 256 }, (_, i) => i);
      let x = 7;
      const big = Uint8Array.from({ length: 300001 }, () => (x = (x * 1103515245 + 12345) >>> 0) >>> 24);
      const b64 = (arr) => {
        let s = '';
        for (let i = 0; i < arr.length; i += 0x8000) s += String.fromCharCode.apply(null, arr.slice(i, i + 0x8000));
        return btoa(s);
      };
      const replies = {
        ok: { status: 200, headers: { 'content-type': 'application/octet-stream', 'x-n': '1', 'set-cookie': 'sid=1' }, body: b64(bytes) },
        big: { status: 200, headers: {}, body: b64(big) },
        unpadded: { status: 200, headers: {}, body: 'QUJD\nRA' },
        utf8: { status: 200, headers: { 'content-type': 'text/plain; charset=utf-8' }, body: b64([...new TextEncoder().encode('bitte prüfen – ✓')]) },
        created: { status: 201, headers: {}, body: b64([...new TextEncoder().encode('{"id":7}')]) },
        nocontent: { status: 204, headers: { 'x-n': '2' }, body: '' },
        reset: { status: 205, headers: {}, body: '' },
        notmod: { status: 304, headers: {}, body: '' },
        notfound: { status: 404, headers: {}, body: btoa('weg') },
        fail: { status: 503, headers: {}, body: '' },
        empty: { status: 200, headers: {}, body: '' },
      };
      const broken = {
        denied: () => Promise.reject('nicht erlaubt'),
        late: () => new Promise((_, no) => setTimeout(() => no('Zeitüberschreitung'), 10)),
        status99: () => Promise.resolve({ status: 99, headers: {}, body: '' }),
        status600: () => Promise.resolve({ status: 600, headers: {}, body: '' }),
        badheader: () => Promise.resolve({ status: 200, headers: { 'x-a': 'a\nb' }, body: '' }),
        badname: () => Promise.resolve({ status: 200, headers: { 'bad name': 'v' }, body: '' }),
        bad64: () => Promise.resolve({ status: 200, headers: {}, body: '!!!' }),
        badpad: () => Promise.resolve({ status: 200, headers: {}, body: 'QQ=' }),
        badlength: () => Promise.resolve({ status: 200, headers: {}, body: 'QUJDR' }),
        nobody: () => Promise.resolve({ status: 200, headers: {} }),
      };
      window.__answer = (cmd, args) => {
        const key = new URL(args.url).pathname.slice(5);
        return broken[key] ? broken[key]() : Promise.resolve(replies[key]);
      };
      const out = {};
      for (const key of [...Object.keys(replies), ...Object.keys(broken)]) {
        try {
          const r = await fetch('/api/' + key);
          out[key] = {
            status: r.status, ok: r.ok, statusText: r.statusText, url: r.url, redirected: r.redirected,
            headers: [...r.headers], nobody: r.body === null,
            bytes: r.body === null ? null : [...new Uint8Array(await r.arrayBuffer())],
          };
        } catch (e) {
          out[key] = typeof e === 'string' ? { rejectedWithText: e } : { rejectedWith: e.name };
        }
      }
      return { out, bytes, big: [...big], native: window.__native };
    });
    const { out, bytes } = got;
    const enc = (s) => [...Buffer.from(s, 'utf8')];
    const base = { ok: true, statusText: '', url: '', redirected: false, nobody: false };
    assert.deepEqual(out.ok, { ...base, status: 200, bytes,
      headers: [['content-type', 'application/octet-stream'], ['x-n', '1']] });
    assert.equal(out.big.bytes.length, 300001);
    assert.ok(out.big.bytes.every((b, i) => b === got.big[i]), 'big body decodes byte for byte');
    assert.deepEqual(out.unpadded.bytes, enc('ABCD'));
    assert.deepEqual(out.utf8.bytes, enc('bitte prüfen – ✓'));
    assert.deepEqual(out.created, { ...base, status: 201, headers: [], bytes: enc('{"id":7}') });
    assert.deepEqual(out.nocontent, { ...base, status: 204, headers: [['x-n', '2']], nobody: true, bytes: null });
    assert.deepEqual([out.reset.status, out.reset.nobody], [205, true]);
    assert.deepEqual([out.notmod.status, out.notmod.nobody, out.notmod.ok], [304, true, false]);
    assert.deepEqual(out.notfound, { ...base, ok: false, status: 404, headers: [], bytes: enc('weg') });
    assert.deepEqual([out.fail.status, out.fail.ok, out.fail.bytes], [503, false, []]);
    assert.deepEqual([out.empty.status, out.empty.nobody, out.empty.bytes], [200, false, []]);
    assert.deepEqual(out.denied, { rejectedWithText: 'nicht erlaubt' });
    assert.deepEqual(out.late, { rejectedWithText: 'Zeitüberschreitung' });
    assert.deepEqual(out.status99, { rejectedWith: 'RangeError' });
    assert.deepEqual(out.status600, { rejectedWith: 'RangeError' });
    assert.deepEqual(out.badheader, { rejectedWith: 'TypeError' });
    assert.deepEqual(out.badname, { rejectedWith: 'TypeError' });
    for (const key of ['bad64', 'badpad', 'badlength', 'nobody']) {
      assert.deepEqual(out[key], { rejectedWith: 'InvalidCharacterError' }, key);
    }
    if (decoder === 'atob') assert.equal(got.native, 0);
    else assert.ok(got.native >= 10, `the engine's decoder took ${got.native} bodies`);
    await close();
  });
}

// Had the relays waited for one another, the fast one would never settle
// while the slow one is open, and the test would end at its time-out.
test('relays under way settle in the order their exchanges end', { timeout: 60000 }, async () => {
  const { page, close } = await openPage(FILES, AT);
  const order = await page.evaluate(async () => {
    const finish = {};
    window.__answer = (cmd, args) => new Promise((ok) => {
      const name = args.url.slice(-4);
      finish[name] = () => ok({ status: 200, headers: {}, body: btoa(name) });
    });
    const seen = [];
    const [slow, fast] = ['/api/slow', '/api/fast'].map((p) => fetch(p).then((r) => r.text()).then((t) => seen.push(t)));
    finish.fast();
    await fast;
    const whileSlowOpen = [...seen];
    finish.slow();
    await slow;
    return [whileSlowOpen, seen];
  });
  assert.deepEqual(order, [['fast'], ['fast', 'slow']]);
  await close();
});

test('a failure while the request is prepared falls back to the own fetch', async () => {
  // [bridge present, how the stand-in answers, fetch call]
  const cases = [
    [false, null, "fetch('/api/calls')"],
    [true, () => { throw new Error('bridge gone'); }, "fetch('/api/calls')"],
    [true, null, "fetch('/api/calls', {method: 5})"],
  ];
  for (const [bridge, answer, code] of cases) {
    const { page, net, close } = await openPage(FILES, { ...AT, bridge });
    if (answer) await page.evaluate(`window.__answer = ${answer}`);
    const r = await page.evaluate(async (src) => {
      const res = await (0, eval)(src);
      return { status: res.status, json: await res.json(), calls: (window.__calls || []).length };
    }, code);
    assert.equal(r.status, 200, code);
    assert.match(r.json.net, /^\S+ http:\/\/app\.localhost\/api\/calls$/, code);
    assert.equal(net.length, 1, code);
    await close();
  }
});

test('an address that does not parse gets the own fetch\'s own error', async () => {
  const { page, close } = await openPage(FILES, AT);
  const r = await page.evaluate(async () => {
    try { await fetch('http://[zz/api/x'); return 'resolved'; } catch (e) { return [e.name, window.__calls.length]; }
  });
  assert.deepEqual(r, ['TypeError', 0]);
  await close();
});
