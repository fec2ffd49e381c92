// Shared set-up for the inbox page tests: one browser and one loopback server
// per test file, a fresh browser context (so fresh local storage) per case.
import { fileURLToPath } from 'node:url';
import { launch, serveFolder } from '../lib/chromium.mjs';

export const CALLS_API = 'https://hafenlager.bramlin-studios-nord.example/api/voice-calls';
export const DEFAULT_STATUS = 'Stimme Mira Tannholt · Deutsch, bei Bedarf Englisch';
const DIST = fileURLToPath(new URL('../../dist', import.meta.url));
// Fixed so that times shown in the page do not depend on the machine.
export const TZ = 'Europe/Berlin';
// 2026-03-03 09:05 in TZ; a winter date, so UTC+1.
export const T0 = Date.UTC(2026, 2, 3, 8, 5, 0);

export async function startEnv() {
  const server = await serveFolder(DIST);
  const browser = await launch();
  return {
    server,
    browser,
    url: `${server.url}/orvane-voice-assistant/index.html`,
    async close() { await browser.close(); await server.close(); },
  };
}

// Runs before the page's own script: seeds local storage once per context
// (not again on reload), can make storage throw, and can replace the clipboard.
// Counts the page's fetch calls as they are made (window.fetched), so that a
// test can tell that no request was started without waiting for one.
function prepare({ seed, brokenStorage, clipboard }) {
  const realFetch = window.fetch;
  window.fetched = 0;
  window.fetch = function (...args) { window.fetched++; return realFetch.apply(this, args); };
  if (brokenStorage) {
    const fail = () => { throw new DOMException('denied', 'SecurityError'); };
    for (const m of ['getItem', 'setItem', 'removeItem', 'clear', 'key']) Storage.prototype[m] = fail;
    try { Object.defineProperty(window, 'localStorage', { get: fail, configurable: true }); } catch { /* methods throw anyway */ }
  } else if (!sessionStorage.getItem('seeded')) {
    sessionStorage.setItem('seeded', '1');
    for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
  }
  window.copied = [];
  if (clipboard === 'absent') {
    Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined, configurable: true });
  } else if (clipboard === 'ok' || clipboard === 'refuse') {
    const cb = {
      writeText(t) {
        if (clipboard === 'refuse') return Promise.reject(new DOMException('no', 'NotAllowedError'));
        window.copied.push(t);
        return Promise.resolve();
      },
    };
    Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => cb, configurable: true });
  }
}

// Opens the inbox page. Options:
//   storage: { entry: text } seeded into local storage; key: shorthand for "orva-key"
//   brokenStorage: every storage access throws
//   clipboard: 'ok' | 'refuse' | 'absent'
//   api: async (call) => reply for the calls endpoint, where call is
//        { method, headers, body }; a reply is { status, body, contentType }
//        or 'abort'. Without it, requests to the endpoint fail like a dead network.
//   viewport, reducedMotion
// The page always runs on Playwright's clock, paused at T0: drive it with page.clock.
// Returns { page, context, requests, errors, requestsReach(n), fetched() }:
// requestsReach resolves once n requests have reached the endpoint; fetched
// gives the number of fetch calls the page has made.
export async function openPage(env, opts = {}) {
  const context = await env.browser.newContext({
    viewport: opts.viewport || { width: 1440, height: 900 },
    reducedMotion: opts.reducedMotion || 'no-preference',
    timezoneId: TZ,
    locale: 'de-DE',
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  const requests = [];
  const waiting = [];
  const requestsReach = (n) => new Promise((ok) => { waiting.push({ n, ok }); settle(); });
  function settle() {
    for (const w of waiting.filter((x) => requests.length >= x.n)) { waiting.splice(waiting.indexOf(w), 1); w.ok(); }
  }
  await page.route(CALLS_API, async (route) => {
    const req = route.request();
    const call = { method: req.method(), headers: await req.allHeaders(), body: req.postData() };
    requests.push(call);
    settle();
    const reply = opts.api ? await opts.api(call, requests.length) : 'abort';
    if (reply === 'abort') return route.abort('internetdisconnected');
    await route.fulfill({
      status: reply.status || 200,
      contentType: reply.contentType || 'application/json',
      headers: { 'access-control-allow-origin': '*' },
      body: typeof reply.body === 'string' ? reply.body : JSON.stringify(reply.body),
    });
  });
  const seed = { ...(opts.storage || {}) };
  if (opts.key !== undefined) seed['orva-key'] = opts.key;
  await page.addInitScript(prepare, { seed, brokenStorage: !!opts.brokenStorage, clipboard: opts.clipboard });
  // The installed clock runs until paused; start early so pausing at T0 is never in the past.
  await page.clock.install({ time: T0 - 60000 });
  await page.clock.pauseAt(T0);
  await page.goto(env.url);
  const fetched = () => page.evaluate(() => window.fetched);
  return { page, context, requests, errors, requestsReach, fetched };
}

// Ids of the list rows in order.
export const rowIds = (page) => page.$$eval('#list .call', (rows) => rows.map((r) => r.dataset.id));
export const selectedIds = (page) => page.$$eval('#list .call[aria-current="true"]', (rows) => rows.map((r) => r.dataset.id));
export const text = (page, sel) => page.$eval(sel, (el) => el.textContent);
export const counters = (page) => page.evaluate(() =>
  ['cOpen', 'cUrgent', 'cDone', 'nOpen', 'nDone', 'nTrash'].map((id) => document.getElementById(id).textContent).join(' '));
// Parsed here, not in the page: the transfer from the page would drop a "__proto__" member.
export const storedStates = async (page) => {
  const t = await page.evaluate(() => localStorage.getItem('orva-states'));
  return t === null ? null : JSON.parse(t);
};

// A call record as the service sends it.
export function rec(id, over = {}) {
  return {
    id, start: T0 - 3600000, name: `Anrufer ${id}`, firma: '', nummer: '0441 1', anliegen: `Anliegen ${id}`,
    rueckruf: '', prio: 'normal', tr: [['ai', 'Hallo'], ['c', 'Hallo zurück']], ...over,
  };
}
