// The desktop integration in the real window: the relay command, the
// navigation rule, the bridge's origin check, outside links and the
// inbox page's desktop form.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitForInbox, waitFor, screenshot, SERVICE } from './harness.mjs';
import { openInbox, startLocalhostPage } from './stand-in.mjs';

const MAKER_SITE = 'https://www.bramlin-studios-nord.example/';
const PROVIDER_PAGE = 'https://elevenlabs.io/app/conversational-ai/phone-numbers';

let desktop, service, session, inbox;
before(async () => {
  inbox = await openInbox({
    '/api/ping': (req) => ({ headers: { 'content-type': 'application/json', 'x-served': 'stand-in' },
      body: JSON.stringify({ pong: true, method: req.method }) }),
  });
  ({ desktop, service, session } = inbox);
});
after(() => inbox.close());

const invoke = (command, args) => session.runAsync(
  `const done = arguments[arguments.length - 1];
   window.__orvane.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
     .then((r) => done({ ok: true, value: r }), (e) => done({ ok: false, error: e }));`);

test('the inbox page invokes hl_fetch and gets the stand-in service\'s reply', async () => {
  const reply = await invoke('hl_fetch', { url: SERVICE + '/api/ping', method: 'GET', body: null, headers: {} });
  assert.equal(reply.ok, true, JSON.stringify(reply));
  assert.equal(reply.value.status, 200);
  assert.equal(reply.value.headers['x-served'], 'stand-in');
  assert.deepEqual(JSON.parse(Buffer.from(reply.value.body, 'base64').toString()), { pong: true, method: 'GET' });

  const refused = await invoke('hl_fetch', { url: 'https://elsewhere.example/api/ping', method: 'GET' });
  assert.deepEqual(refused, { ok: false, error: 'nicht erlaubt' });
});

test('a same-origin /api/ request of the page is answered through the relay', async () => {
  const before = service.requests.length;
  const got = await session.runAsync(
    `const done = arguments[arguments.length - 1];
     fetch('/api/ping?x=1#frag', { method: 'post', body: 'hi' })
       .then(async (r) => done({ status: r.status, type: r.headers.get('content-type'), text: await r.text() }),
             (e) => done({ error: String(e) }));`);
  assert.equal(got.status, 200, JSON.stringify(got));
  assert.equal(got.type, 'application/json');
  assert.deepEqual(JSON.parse(got.text), { pong: true, method: 'POST' });
  const seen = service.requests.slice(before);
  assert.equal(seen.length, 1);
  assert.equal(seen[0].url, '/api/ping?x=1');
  assert.equal(seen[0].body, 'hi');
});

// The document is still the one that was marked: the window never left it.
const mark = () => session.run('window.__stayed = true');
const stayed = async () => (await session.run('return window.__stayed === true'))
  && /\/orvane-voice-assistant\/index\.html$/.test(await session.url());

test('an outside navigation opens in the default browser and the window stays', async () => {
  // Malformed escapes included: the web view takes these addresses, so the rule must see them too.
  const addresses = ['https://outside.example/path?q=1', 'http://127.0.0.1:3000/echo?q=%', 'http://127.0.0.1:3000/a%zz',
    'http://127.0.0.1:3000/echo#%', 'https://outside.example/%zz'];
  for (const address of addresses) {
    await mark();
    await session.run(`location.href = ${JSON.stringify(address)}`);
    await waitFor(() => desktop.opened().includes(address), { what: `the hand-over of ${address}` })
      .catch((e) => { throw new Error(e.message + ' (handed over: ' + desktop.opened().join(' ') + ')'); });
    assert.ok(await stayed(), address);
  }
});

test('a redirect from a localhost page to an outside address is handed over, never shown', async () => {
  const target = 'https://outside.example/r?x=%';
  const page = await startLocalhostPage('', { redirect: target });
  try {
    await session.run(`location.href = ${JSON.stringify(page.url)}`);
    await waitFor(() => desktop.opened().includes(target), { what: 'the redirect target in the browser' });
    assert.doesNotMatch(await session.url(), /outside\.example/);
  } finally {
    await page.close();
    await session.run('location.replace("orvane://app.localhost/orvane-voice-assistant/index.html")');
    await waitForInbox(session);
  }
});

test('the call link reaches the telephone handler and the inbox keeps its state', async () => {
  await session.run(`const q = document.getElementById('q'); q.value = 'Wiebke'; q.dispatchEvent(new Event('input'));`);
  await mark();
  await session.click('#detail a.btn[href^="tel:"]');
  await waitFor(() => desktop.opened().includes('tel:04410187342'), { what: 'the tel: hand-over' });
  assert.ok(await stayed());
  assert.equal(await session.run('return document.getElementById("q").value'), 'Wiebke');
  await session.run(`const q = document.getElementById('q'); q.value = ''; q.dispatchEvent(new Event('input'));`);
});

test('the inbox takes its desktop form, and its logo and provider links open once in the browser', async () => {
  const form = await waitFor(() => session.run(`
    const win = document.querySelector('.win');
    return document.querySelector('.bxl') && {
      lights: getComputedStyle(document.querySelector('.lights')).display,
      winWidth: win.getBoundingClientRect().width, viewport: innerWidth,
      radius: getComputedStyle(win).borderTopLeftRadius, body: getComputedStyle(document.body).backgroundColor,
      mark: document.querySelector('.bxl .mark').getAttribute('src'),
    };`), { what: 'the logo wrapper' });
  assert.deepEqual(form, { lights: 'none', winWidth: form.viewport, viewport: form.viewport, radius: '0px',
    body: 'rgb(28, 28, 30)', mark: '/assets/logo-mark-white.png' });
  screenshot(desktop, 'desktop-form.png');

  const count = (url) => desktop.opened().filter((u) => u === url).length;
  await session.click('.head .bxl');
  await waitFor(() => count(MAKER_SITE) === 1, { what: 'the maker site' });
  await session.click('#gear');
  await session.click('#conn a.btn.ghost');
  await waitFor(() => count(PROVIDER_PAGE) === 1, { what: 'the provider page' });
  // A later hand-over has arrived: a second one of either link would be there by now.
  await session.run('location.href = "https://sentinel.example/"');
  await waitFor(() => count('https://sentinel.example/') === 1, { what: 'the sentinel' });
  assert.equal(count(MAKER_SITE), 1);
  assert.equal(count(PROVIDER_PAGE), 1);
  assert.match(await session.url(), /\/orvane-voice-assistant\/index\.html$/);
});

test('a page of another origin in the window has no bridge and reaches no command', async () => {
  const page = await startLocalhostPage('<!doctype html><title>elsewhere</title><p>elsewhere</p>');
  try {
    const before = service.requests.length;
    await session.run(`location.href = ${JSON.stringify(page.url)}`);
    await waitFor(async () => (await session.url()) === page.url, { what: 'the localhost page' });
    assert.equal(await session.run('return typeof window.__orvane'), 'undefined');
    const direct = await session.runAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.orvane.postMessage({ cmd: 'opener|open_url', args: { url: 'https://outside.example/b' } })
         .then((r) => done({ ok: true, value: r }), (e) => done({ ok: false, error: e.message }));`);
    assert.deepEqual(direct, { ok: false, error: 'invocation refused: missing or wrong bridge key' });
    assert.equal(service.requests.length, before, 'nothing reached the service');
    assert.ok(!desktop.opened().includes('https://outside.example/b'));
  } finally {
    await page.close();
  }
});

test('a message to the native handler without the bridge key is refused', async () => {
  await session.run('location.replace("orvane://app.localhost/orvane-voice-assistant/index.html")');
  await waitForInbox(session);
  const direct = await session.runAsync(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.orvane.postMessage({ cmd: 'app|name', args: {} })
       .then((r) => done({ ok: true, value: r }), (e) => done({ ok: false, error: e.message }));`);
  assert.deepEqual(direct, { ok: false, error: 'invocation refused: missing or wrong bridge key' });
  assert.deepEqual(await invoke('app|name', {}), { ok: true, value: 'Orvane Voice Assistant' });
});
