// Outside addresses: the test that tells them apart, window.open and clicks
// on links.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, html, closeBrowser, svgData } from './harness.mjs';

after(closeBrowser);

// The document's own window.open, replaced by a recorder before the script runs.
const OPEN_RECORDER = `
window.__open0 = [];
window.open = function (...a) { window.__open0.push(a); return 'own-open'; };`;

// For each address: what window.open returned, what reached the web view's
// own window.open, and what went to the default browser.
async function openEach(page, addresses) {
  return page.evaluate((list) => list.map((a) => {
    window.__calls.length = 0;
    window.__open0.length = 0;
    const ret = window.open(a);
    return {
      ret,
      own: window.__open0.length,
      browser: window.__calls.map((c) => c.args.url),
    };
  }), addresses);
}

test('outside-address test: localhost names are inside, everything else http(s) is outside', async () => {
  const { page, close } = await openPage({ '/index.html': html('<p>x</p>') }, { before: [OPEN_RECORDER] });
  // [address, normalised outside address or null for inside]
  const cases = [
    ['http://localhost/x', null],
    ['http://localhost:8080/x', null],
    ['https://app.localhost/', null],
    ['http://a.b.localhost/p', null],
    ['HTTP://LOCALHOST/', null],
    ['http://App.LocalHost:3000/', null],
    ['/relative/path', null],
    ['other.html', null],
    ['about:blank', null],
    ['mailto:a@example.com', null],
    ['tel:+4940123', null],
    ['ftp://example.com/', null],
    ['http://', null], // does not parse
    ['http://localhost./', 'http://localhost./'],
    ['http://mylocalhost/', 'http://mylocalhost/'],
    ['http://localhost.example/', 'http://localhost.example/'],
    ['http://app.localhost.evil.example/', 'http://app.localhost.evil.example/'],
    ['http://127.0.0.1/', 'http://127.0.0.1/'],
    ['http://[::1]:8080/x', 'http://[::1]:8080/x'],
    ['https://Example.COM', 'https://example.com/'],
    ['//example.com/p?q#f', 'http://example.com/p?q#f'],
    ['https://example.com/a b', 'https://example.com/a%20b'],
  ];
  const got = await openEach(page, cases.map((c) => c[0]));
  cases.forEach(([addr, outside], i) => {
    const want = outside
      ? { ret: null, own: 0, browser: [outside] }
      : { ret: 'own-open', own: 1, browser: [] };
    assert.deepEqual(got[i], want, addr);
  });
  await close();
});

test('window.open hands inside addresses to the own window.open with all arguments', async () => {
  const { page, close } = await openPage({ '/index.html': html('<p>x</p>') }, { before: [OPEN_RECORDER] });
  const r = await page.evaluate(() => {
    const ret = window.open('/help.html', 'hilfe', 'popup');
    const noArgs = window.open();
    return { ret, noArgs, own: window.__open0, calls: window.__calls.length };
  });
  assert.deepEqual(r, {
    ret: 'own-open', noArgs: 'own-open', own: [['/help.html', 'hilfe', 'popup'], []], calls: 0,
  });
  // An address object counts by its text.
  const obj = await page.evaluate(() => {
    window.__calls.length = 0;
    return [window.open(new URL('https://example.com/o')), window.__calls.map((c) => c.args)];
  });
  assert.deepEqual(obj, [null, [{ url: 'https://example.com/o' }]]);
  await close();
});

test('a base element does not move links or window.open outside', async () => {
  const page1 = html('<a id="l" href="/inside">in</a>', '<base href="https://cdn.example/">');
  const { page, opened, close } = await openPage({ '/index.html': page1 }, { before: [OPEN_RECORDER] });
  await page.evaluate(() => window.addEventListener('click', (e) => e.preventDefault()));
  await page.click('#l');
  assert.equal(await page.evaluate(() => window.open('/x')), 'own-open');
  assert.deepEqual(await opened(), []);
  await close();
});

test('without the bridge, window.open of an outside address still returns null and nothing throws', async () => {
  const { page, close } = await openPage({ '/index.html': html('<p>x</p>') }, { bridge: false, before: [OPEN_RECORDER] });
  assert.equal(await page.evaluate(() => window.open('https://example.com/')), null);
  assert.equal(await page.evaluate(() => window.__open0.length), 0);
  await close();
});

// A page with links of every kind; a window listener in the bubble phase
// stands where the shell's own link handler runs: it records whether the
// click reached it already cancelled, then keeps the page where it is.
const LINKS = html(`
  <a id="out" href="https://example.com/out">out</a>
  <a id="blank" href="https://example.com/blank" target="_blank">blank</a>
  <a id="dl" href="https://example.com/file.pdf" download>dl</a>
  <a id="dlv" href="https://example.com/file2.pdf" download="x.pdf">dl</a>
  <a id="img" href="https://example.com/img"><span><img id="pic" src="${svgData(40, 20)}"></span></a>
  <a id="in" href="/inbox.html">in</a>
  <a id="lh" href="http://localhost:3000/x">lh</a>
  <a id="ip" href="http://127.0.0.1:3000/x">ip</a>
  <a id="tel" href="tel:+4940123">tel</a>
  <a id="mail" href="mailto:a@example.com">mail</a>
  <a id="nohref">no href</a>
  <p id="plain">text</p>
  <script>
    window.__seen = [];
    document.addEventListener('click', (e) => window.__seen.push('page'));
    window.addEventListener('click', (e) => {
      window.__seen.push(e.defaultPrevented ? 'cancelled' : 'open');
      e.preventDefault();
    });
  </script>`);

test('clicks on links: outside ones go to the default browser once, the rest is left alone', async () => {
  const { page, opened, close } = await openPage({ '/index.html': LINKS });
  // [selector, click modifiers, address opened or null]
  const cases = [
    ['#out', [], 'https://example.com/out'],
    ['#out', ['Control'], 'https://example.com/out'],
    ['#out', ['Shift'], 'https://example.com/out'],
    ['#out', ['Alt'], 'https://example.com/out'],
    ['#blank', [], 'https://example.com/blank'],
    ['#pic', [], 'https://example.com/img'],
    ['#ip', [], 'http://127.0.0.1:3000/x'],
    ['#dl', [], null],
    ['#dlv', [], null],
    ['#in', [], null],
    ['#lh', [], null],
    ['#tel', [], null],
    ['#mail', [], null],
    ['#nohref', [], null],
    ['#plain', [], null],
  ];
  for (const [sel, modifiers, want] of cases) {
    await page.evaluate(() => { window.__calls.length = 0; window.__seen.length = 0; });
    await page.click(sel, { modifiers });
    const label = `${sel} ${modifiers.join('+')}`;
    assert.deepEqual(await opened(), want ? [want] : [], label);
    // The page's own handlers still get the click; it arrives cancelled
    // exactly when the script took it.
    assert.deepEqual(await page.evaluate(() => window.__seen), ['page', want ? 'cancelled' : 'open'], label);
  }
  assert.equal(page.url(), 'http://app.localhost/index.html');
  assert.equal(page.context().pages().length, 1);
  await close();
});

test('an outside link without the page handler stays in the window and opens once', async () => {
  const { page, opened, close } = await openPage({
    '/index.html': html('<a id="out" href="https://example.com/out" target="_blank">out</a>'),
  });
  await page.click('#out');
  await page.click('#out', { modifiers: ['Control'] });
  assert.deepEqual(await opened(), ['https://example.com/out', 'https://example.com/out']);
  assert.equal(page.url(), 'http://app.localhost/index.html');
  assert.equal(page.context().pages().length, 1);
  await close();
});

test('without the bridge an outside link click is still cancelled', async () => {
  const { page, close } = await openPage({ '/index.html': LINKS }, { bridge: false });
  await page.click('#out');
  assert.deepEqual(await page.evaluate(() => window.__seen), ['page', 'cancelled']);
  await close();
});
