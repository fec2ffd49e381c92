// The real call inbox page with the script applied: its desktop form, its
// outside links, and a screenshot to look at (out/desktop-inbox-1440x900.png).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync, mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { openPage, closeBrowser, SITE } from './harness.mjs';

after(closeBrowser);

const root = (p) => fileURLToPath(new URL('../../' + p, import.meta.url));
const INBOX = root('dist/orvane-voice-assistant/index.html');
const PROVIDER = 'https://elevenlabs.io/app/conversational-ai/phone-numbers';

function files() {
  const f = { '/index.html': readFileSync(INBOX, 'utf8') };
  for (const name of ['logo-mark-white.png', 'logo-word-white.png']) {
    const p = root('dist/assets/' + name);
    if (existsSync(p)) f['/assets/' + name] = { type: 'image/png', body: readFileSync(p) };
  }
  return f;
}

// The page's visible texts, without scripts and styles.
const texts = (p) => p.evaluate(() => {
  const w = document.createTreeWalker(document.body, 4, {
    acceptNode: (n) => (n.parentElement.closest('script,style') ? 2 : 1),
  });
  const out = [];
  while (w.nextNode()) out.push(w.currentNode.nodeValue);
  return out;
});

test('the call inbox page in its desktop form', { skip: !existsSync(INBOX) && 'no inbox page yet' }, async () => {
  const viewport = { width: 1440, height: 900 };
  // The page writes the time of day: on the fake clock every run sees the same.
  const { page: p, opened, close } = await openPage(files(), { viewport, clock: true });
  await p.waitForSelector('.bxl');
  const r = await p.evaluate(() => {
    const win = document.querySelector('.win');
    const wr = win.getBoundingClientRect();
    const wc = getComputedStyle(win);
    const b = getComputedStyle(document.body);
    const foot = document.querySelector('.foot').getBoundingClientRect();
    const mark = document.querySelector('.bxl .mark');
    return {
      body: [b.backgroundColor, b.backgroundImage, b.marginTop, b.paddingTop],
      win: [Math.abs(wr.left) < 0.5, Math.abs(wr.width - 1440) < 0.5, wr.height > 899.5, wc.borderTopLeftRadius, wc.boxShadow, parseFloat(wc.borderTopWidth) > 0],
      footAtBottom: Math.abs(foot.bottom - wr.bottom) < 2,
      lightsHidden: getComputedStyle(document.querySelector('.lights')).display,
      wrappers: [...document.querySelectorAll('.bxl')].map((w) => w.closest('.head, .foot').className),
      mark: [mark.getAttribute('src'), Math.abs(parseFloat(mark.style.height) - 11.52) < 0.01],
      platform: document.querySelector('.foot').textContent.trim(),
    };
  });
  assert.deepEqual(r, {
    body: ['rgb(28, 28, 30)', 'none', '0px', '0px'],
    win: [true, true, true, '0px', 'none', true],
    footAtBottom: true,
    lightsHidden: 'none',
    wrappers: ['head'],
    mark: ['/assets/logo-mark-white.png', true],
    platform: 'Version 1.0.0 · Browser',
  });

  mkdirSync(root('out'), { recursive: true });
  await p.screenshot({ path: root('out/desktop-inbox-1440x900.png') });

  // Header logo, footer logo and the provider link each open once.
  await p.click('.head .bxl');
  await p.click('.foot .bxlink img');
  await p.click('#gear');
  await p.click('text=In ElevenLabs öffnen');
  assert.deepEqual(await opened(), [SITE, SITE, PROVIDER]);
  assert.equal(p.url(), 'http://app.localhost/index.html');
  assert.equal(p.context().pages().length, 1);
  await close();
});

test('no visible text of the inbox page changes', { skip: !existsSync(INBOX) && 'no inbox page yet' }, async () => {
  // Both on the same fake clock, so the time of day that the page shows is
  // the same in both; a page is through with the rules when its load ends.
  const a = await openPage(files(), { clock: true, before: ['window.__orvaneCanvasApp = true'] });
  const b = await openPage(files(), { clock: true });
  assert.deepEqual(await texts(b.page), await texts(a.page));
  await a.close();
  await b.close();
});
