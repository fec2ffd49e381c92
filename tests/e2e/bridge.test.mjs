// The bridge against hostile pages, frames and messages, in the real window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitForInbox, waitFor, SERVICE } from './harness.mjs';
import { openInbox, startLocalhostPage } from './stand-in.mjs';

const INBOX = 'orvane://app.localhost/orvane-voice-assistant/index.html';
const KEY_REFUSED = 'invocation refused: missing or wrong bridge key';

// Responses that the test releases itself: until then the stand-in keeps the
// exchange alive with a dot now and then, well inside the stall bound.
const held = new Map();
function hold(req, body, res) {
  const name = new URL(req.url, 'https://x').searchParams.get('name');
  res.writeHead(200, { 'content-type': 'text/plain' });
  const timer = setInterval(() => res.write('.'), 500);
  const closed = new Promise((ok) => res.socket.once('close', ok));
  held.set(name, { release: (text) => { clearInterval(timer); res.end(text); }, closed });
  return 'silent';
}
const heldBody = (name) => `window.__orvane.invoke('hl_fetch', { url: '${SERVICE}/api/hold?name=${name}', method: 'GET' })
  .then((r) => atob(r.body).replace(/^\\.*/, ''), (e) => 'rejected: ' + e)`;

let desktop, service, session, inbox;
before(async () => {
  inbox = await openInbox({
    '/api/echo': (req, body) => ({ headers: { 'content-type': 'text/plain; charset=utf-8' }, body }),
    '/api/silent': () => 'silent',
    '/api/hold': hold,
  });
  ({ desktop, service, session } = inbox);
});
after(() => inbox.close());

// Runs `body` (an async function's body) in the page and gives its value or error text.
const inPage = (body) => session.runAsync(
  `const done = arguments[arguments.length - 1];
   (async () => { ${body} })().then((value) => done({ ok: true, value }), (e) => done({ ok: false, error: String(e && e.message || e) }));`);

const post = (message) => `window.webkit.messageHandlers.orvane.postMessage(${message})`;

test('a foreign page at the top has no bridge and never sees the key', async () => {
  // Its own script runs first thing and replaces the handler's postMessage to catch any key.
  const page = await startLocalhostPage(`<!doctype html><title>elsewhere</title><script>
    window.caught = [];
    const handler = window.webkit.messageHandlers.orvane;
    const original = Object.getPrototypeOf(handler).postMessage;
    Object.getPrototypeOf(handler).postMessage = function (m) { window.caught.push(JSON.stringify(m)); return original.call(this, m); };
    window.hadBridge = typeof window.__orvane;
  </script>`);
  try {
    await session.run(`location.href = ${JSON.stringify(page.url)}`);
    await waitFor(async () => (await session.url()) === page.url, { what: 'the localhost page' });
    const seen = await inPage(`
      const direct = await window.webkit.messageHandlers.orvane.postMessage({ cmd: 'app|name', args: {} })
        .then((r) => 'answered ' + r, (e) => e.message);
      return { hadBridge: window.hadBridge, now: typeof window.__orvane, caught: window.caught, direct };`);
    assert.equal(seen.ok, true, seen.error);
    assert.equal(seen.value.hadBridge, 'undefined');
    assert.equal(seen.value.now, 'undefined');
    assert.equal(seen.value.direct, KEY_REFUSED);
    assert.ok(seen.value.caught.every((m) => !m.includes('"key"')), seen.value.caught.join());
  } finally {
    await page.close();
    await session.run(`location.replace(${JSON.stringify(INBOX)})`);
    await waitForInbox(session);
  }
});

test('page code that replaces postMessage later never sees a call of the bridge', async () => {
  const seen = await inPage(`
    const caught = [];
    const handler = window.webkit.messageHandlers.orvane;
    const proto = Object.getPrototypeOf(handler);
    const original = proto.postMessage;
    proto.postMessage = handler.postMessage = function (m) { caught.push(m); return original.call(this, m); };
    Function.prototype.call = function () { caught.push('call'); };
    const name = await window.__orvane.invoke('app|name', {});
    return { name, caught: caught.length };`);
  assert.deepEqual(seen, { ok: true, value: { name: 'Orvane Voice Assistant', caught: 0 } });
  await session.run(`location.replace(${JSON.stringify(INBOX)})`);
  await waitForInbox(session);
});

test('a cross-origin frame in the program\'s page is refused, with a wrong key or none', async () => {
  const frame = await startLocalhostPage(`<!doctype html><script>
    const tries = [{ key: 'A'.repeat(20), cmd: 'app|name', args: {} }, { cmd: 'opener|open_url', args: { url: 'https://frame.example/' } }];
    Promise.all(tries.map((m) => window.webkit.messageHandlers.orvane.postMessage(m).then((r) => 'answered ' + r, (e) => e.message)))
      .then((results) => parent.postMessage({ results, bridge: typeof window.__orvane }, '*'));
  </script>`);
  try {
    const seen = await inPage(`
      const got = new Promise((ok) => addEventListener('message', (e) => ok(e.data), { once: true }));
      const f = document.createElement('iframe');
      f.src = ${JSON.stringify(frame.url)};
      document.body.append(f);
      return await got;`);
    assert.deepEqual(seen, { ok: true, value: { results: [KEY_REFUSED, KEY_REFUSED], bridge: 'undefined' } });
    assert.ok(!desktop.opened().includes('https://frame.example/'));
  } finally {
    await frame.close();
    await session.run(`location.replace(${JSON.stringify(INBOX)})`);
    await waitForInbox(session);
  }
});

test('oversized messages are refused and the window still answers', async () => {
  const keyless = await inPage(`return await ${post("{ cmd: 'app|name', args: { big: 'x'.repeat(40 * 2 ** 20) } }")}
    .then(() => 'answered', (e) => e.message);`);
  assert.deepEqual(keyless, { ok: true, value: KEY_REFUSED });
  const keyed = await inPage(`return await window.__orvane.invoke('app|name', { big: 'x'.repeat(161 * 2 ** 20) })
    .then(() => 'answered', (e) => e);`);
  assert.equal(keyed.ok, true, keyed.error);
  assert.match(keyed.value, /^invocation refused: the arguments are too large \(\d+ bytes; at most 167772160\)$/);
  assert.deepEqual(await inPage(`return await window.__orvane.invoke('app|name', {});`),
    { ok: true, value: 'Orvane Voice Assistant' });
});

test('a lone surrogate in a relayed body goes out as U+FFFD, as the page\'s own fetch sends it', async () => {
  const viaFetch = await inPage(`const r = await fetch('/api/echo', { method: 'POST', body: 'a\\ud800b' }); return await r.text();`);
  assert.deepEqual(viaFetch, { ok: true, value: 'a\ufffdb' });
  const direct = await inPage(`const r = await window.__orvane.invoke('hl_fetch',
      { url: '${SERVICE}/api/echo', method: 'POST', body: '\\udc00x\\ud83d\\ude00' });
    return atob(r.body);`);
  assert.equal(direct.ok, true, direct.error);
  assert.equal(Buffer.from(direct.value, 'latin1').toString('utf8'), '\ufffdx\u{1F600}');
});

test('files of the private origin carry their content types and are never kept from an older bundle', async () => {
  const seen = await inPage(`
    const out = {};
    for (const path of ['/orvane-voice-assistant/index.html', '/orvane-voice-assistant/manifest.webmanifest', '/assets/logo-mark-white.png']) {
      const r = await fetch(path);
      out[path] = [r.status, r.headers.get('content-type'), r.headers.get('cache-control'), (await r.blob()).type];
    }
    return out;`);
  assert.equal(seen.ok, true, seen.error);
  assert.deepEqual(seen.value, {
    '/orvane-voice-assistant/index.html': [200, 'text/html', 'no-cache', 'text/html'],
    '/orvane-voice-assistant/manifest.webmanifest': [200, 'application/manifest+json', 'no-cache', 'application/manifest+json'],
    '/assets/logo-mark-white.png': [200, 'image/png', 'no-cache', 'image/png'],
  });
});

test('a service that accepts and stays silent ends the page\'s fetch after the stall bound', async () => {
  // The test edition waits 3 s instead of the program's 60.
  const seen = await inPage(`return await fetch('/api/silent').then(() => 'answered', (e) => String(e));`);
  assert.equal(seen.ok, true, seen.error);
  assert.match(seen.value, /no data from the server for 3 s/);
  assert.deepEqual(await inPage(`return await window.__orvane.invoke('app|name', {});`),
    { ok: true, value: 'Orvane Voice Assistant' });
});

test('page code can neither answer a call of the bridge nor watch it being answered', async () => {
  const names = ['resolve', 'reject', 'head', 'member', 'text', 'next', 'part', 'last'];
  const setUp = await inPage(`
    const touched = window.__touched = [];
    for (const name of ${JSON.stringify(names)}) {
      Object.defineProperty(Object.prototype, name, { configurable: true,
        get() { touched.push('get ' + name); }, set(v) { touched.push('set ' + name); } });
    }
    window.__held = ${heldBody('a')};
    // Answers under ids a page could guess; the real ones carry a random prefix.
    for (const id of ['1', '.1', '0.1', 'undefined', '']) {
      window.__orvane_deliver(JSON.stringify([[id, 0, 1, 0, '', '', 6]]) + '\\nforged');
    }
    window.__orvane_deliver = () => {};
    let redefined = 'yes';
    try { Object.defineProperty(window, '__orvane_deliver', { value: () => {} }); } catch (e) { redefined = 'no'; }
    return redefined;`);
  assert.deepEqual(setUp, { ok: true, value: 'no' });
  await waitFor(() => held.has('a'), { what: 'the held request' });
  held.get('a').release('real');
  const seen = await inPage(`const body = await window.__held;
    for (const name of ${JSON.stringify(names)}) delete Object.prototype[name];
    return { body, touched: window.__touched };`);
  assert.deepEqual(seen, { ok: true, value: { body: 'real', touched: [] } });
  await session.run(`location.replace(${JSON.stringify(INBOX)})`);
  await waitForInbox(session);
});

test('an answer for a document that is gone reaches no call of the next one', async () => {
  held.clear();
  await session.run(`window.__gone = true; ${heldBody('old')}; location.reload();`);
  await waitFor(async () => {
    try { return await session.run('return !window.__gone && !!document.querySelector("#list .call")'); } catch { return false; }
  }, { what: 'the reloaded inbox' });
  // The new document's first call: a bridge that numbered calls without a
  // per-document part would hand it the old document's answer.
  await session.run(`window.__settled = false; window.__held = ${heldBody('new')}; window.__held.then(() => { window.__settled = true; });`);
  await waitFor(() => held.has('old') && held.has('new'), { what: 'both held requests' });
  held.get('old').release('old');
  await held.get('old').closed;
  // Answers are handed over in the order they are given: once a later call is
  // answered, the old answer has gone its way.
  assert.equal((await inPage(`return (await window.__orvane.invoke('hl_fetch', { url: '${SERVICE}/api/echo', method: 'POST', body: 'later' })).status;`)).value, 200);
  assert.equal(await session.run('return window.__settled'), false);
  held.get('new').release('new');
  assert.deepEqual(await inPage('return await window.__held;'), { ok: true, value: 'new' });
});
