// Pages for the integration-script tests: the script is added as a document
// start script (as the web view does), after a stand-in of the shell's bridge
// that records every command and answers as the test says.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launch } from '../lib/chromium.mjs';

export const SCRIPT = readFileSync(
  fileURLToPath(new URL('../../shell/src/main/integration.js', import.meta.url)), 'utf8');
export const HL = 'https://hafenlager.bramlin-studios-nord.example';
export const SITE = 'https://www.bramlin-studios-nord.example/';

// The pages live under a ".localhost" name, as the program's own pages do.
export const ORIGIN = 'http://app.localhost';

// Records the page's commands in window.__calls. window.__answer(cmd, args),
// if the test sets it, answers them; otherwise open_url resolves with null
// and hl_fetch with a 200 reply whose body is "relayed".
const BRIDGE = `
window.__calls = [];
window.__orvane = {
  invoke(cmd, args) {
    window.__calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
    if (window.__answer) return window.__answer(cmd, args);
    return Promise.resolve(cmd === 'hl_fetch'
      ? { status: 200, headers: { 'content-type': 'text/plain' }, body: btoa('relayed') }
      : null);
  },
};`;

let browser;
export async function browserOnce() {
  browser ??= await launch();
  return browser;
}
export async function closeBrowser() {
  if (browser) await browser.close();
  browser = undefined;
}

// An SVG data image with the given natural size: decodes at once, and its
// box takes the picture's proportions.
export function svgData(w, h, fill = '#fff') {
  return 'data:image/svg+xml,' + encodeURIComponent(
    `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><rect width="${w}" height="${h}" fill="${fill}"/></svg>`);
}

// Opens `path` of ORIGIN with `files` ({path: html or {type, body}}) served.
// Every other request is answered with JSON {net: method + ' ' + url}, so a
// test sees what reached the web view's own fetch; those are listed in net.
// Options: bridge (false: no invoke function), before (init scripts to run
// before the script), copies (how often the script is added), clock (install
// a fake clock first).
export async function openPage(files, {
  path = '/index.html', bridge = true, before = [], copies = 1, clock = false, viewport,
} = {}) {
  const b = await browserOnce();
  const context = await b.newContext(viewport ? { viewport } : {});
  const net = [];
  await context.route('**/*', (route) => {
    const req = route.request();
    const url = new URL(req.url());
    const file = url.origin === ORIGIN ? files[url.pathname] : undefined;
    if (file !== undefined) {
      const f = typeof file === 'string' ? { type: 'text/html; charset=utf-8', body: file } : file;
      return route.fulfill({ status: 200, contentType: f.type, body: f.body });
    }
    net.push(`${req.method()} ${req.url()}`);
    return route.fulfill({
      status: 200,
      headers: { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*',
        'access-control-allow-methods': '*', 'content-type': 'application/json' },
      body: JSON.stringify({ net: `${req.method()} ${req.url()}` }),
    });
  });
  const page = await context.newPage();
  if (clock) {
    // Paused from the start: timers fire only when the test moves the clock.
    // The pause lies a while ahead, as the clock runs until it is reached.
    await page.clock.install({ time: 1e6 });
    await page.clock.pauseAt(1e6 + 10000);
  }
  if (bridge) await page.addInitScript(BRIDGE);
  for (const s of before) await page.addInitScript(s);
  for (let i = 0; i < copies; i++) await page.addInitScript(SCRIPT);
  await page.goto(ORIGIN + path);
  return {
    page,
    net,
    calls: () => page.evaluate(() => window.__calls),
    opened: async () => (await page.evaluate(() => window.__calls))
      .filter((c) => c.cmd === 'opener|open_url').map((c) => c.args.url),
    close: () => context.close(),
  };
}

export const html = (body, head = '') =>
  `<!doctype html><html><head><meta charset="utf-8">${head}</head><body>${body}</body></html>`;
