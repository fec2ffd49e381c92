// The detail card, the actions with their notice and undo, copying the
// number, the status line and the panel toggle. Timers run on Playwright's clock.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnv, openPage, rowIds, selectedIds, counters, text, storedStates, DEFAULT_STATUS } from './helpers.mjs';

let env;
before(async () => { env = await startEnv(); });
after(async () => { await env.close(); });

const states = (page) => page.evaluate(() => ['c1', 'c2', 'c3', 'c4'].map(st).join(' '));
const buttons = (page) => page.$$eval('#detail .btns3 > *', (bs) => bs.map((b) =>
  [b.tagName === 'A' ? 'a' : 'button', b.className, b.dataset.act || '', b.textContent, b.disabled ? 'disabled' : '', b.getAttribute('href') || '', b.style.opacity].join('|')));
const toastShown = (page) => page.$eval('#toast', (t) => t.classList.contains('show'));
const act = (page, a) => page.click(`#detail [data-act="${a}"]`);

describe('detail card', () => {
  test('content of c1, and of c2 without a firm', async () => {
    const { page, context } = await openPage(env);
    const card = await page.evaluate(() => {
      const d = document.getElementById('detail');
      return {
        h: d.querySelector('.dh h2').textContent, time: d.querySelector('.dh .muted').textContent,
        tag: d.querySelector('.dh > .tag').className + '|' + d.querySelector('.dh > .tag').textContent,
        kv: [...d.querySelectorAll('.kv > div')].map((c) => `${c.className}|${c.querySelector('span').textContent}|${c.querySelector('b').textContent}`),
        lbl: d.querySelector('.lbl').textContent,
        tr: [...d.querySelectorAll('.tr > div')].map((t) => `${t.className}|${t.querySelector('b').textContent}|${t.lastChild.textContent}`),
      };
    });
    assert.equal(card.h, 'Wiebke Harmsen');
    assert.equal(card.time, 'Anruf 14.11. · 16:20');
    assert.equal(card.tag, 'tag urgent|DRINGEND');
    assert.deepEqual(card.kv, [
      '|RÜCKRUFNUMMER|0441 0187342', '|RÜCKRUF GEWÜNSCHT|Dienstag, 9–11 Uhr', 'wide|FIRMA|Harmsen Feinkost GmbH',
      'wide|ANLIEGEN|Wünscht einen Produktfilm für den neuen Onlineshop, Dreh im Januar, dazu drei kurze Clips für Social Media.']);
    assert.equal(card.lbl, 'GESPRÄCHSVERLAUF');
    assert.equal(card.tr.length, 6);
    assert.deepEqual(card.tr.slice(0, 2), [
      'ai|Assistent|Guten Tag, hier spricht der Telefonassistent von Bramlin Studios Nord. Wie ist Ihr Name, bitte?',
      '|Anrufer|Wiebke Harmsen, Harmsen Feinkost.']);
    assert.deepEqual(await buttons(page), [
      'a|btn||Anrufen||tel:04410187342|', 'button|btn|copy|Nummer kopieren|||',
      'button|btn primary|toggle|Erledigt|||', 'button|btn danger|trash|Löschen|||']);
    await page.click('#list .call[data-id="c2"]');
    assert.deepEqual(await page.$$eval('#detail .kv span', (s) => s.map((e) => e.textContent)), ['RÜCKRUFNUMMER', 'RÜCKRUF GEWÜNSCHT', 'ANLIEGEN']);
    await context.close();
  });

  test('numbers, missing members and transcripts', async () => {
    const { page, context } = await openPage(env);
    const cases = [
      [{ nummer: '+49 441 018-7342' }, '+49 441 018-7342', 'tel:+494410187342'],
      [{ nummer: 'anonym' }, 'anonym', null],
      [{ nummer: '' }, '–', null],
      [{}, '–', null],
      [{ nummer: 4410 }, '4410', 'tel:4410'],
    ];
    for (const [over, shown, href] of cases) {
      await page.evaluate((over) => { calls = [{ id: 'n', start: 1, name: 'N', anliegen: 'A', ...over }]; render(); }, over);
      assert.equal(await text(page, '#detail .kv > div:first-child b'), shown, JSON.stringify(over));
      assert.equal(await text(page, '#detail .kv > div:nth-child(2) b'), '–');
      const b = await buttons(page);
      if (href) {
        assert.deepEqual(b.slice(0, 2), [`a|btn||Anrufen||${href}|`, 'button|btn|copy|Nummer kopieren|||']);
      } else {
        assert.deepEqual(b.slice(0, 2), ['button|btn||Keine Nummer|disabled||0.4', 'button|btn|copy|Nummer kopieren|disabled||0.4']);
      }
    }
    for (const tr of [undefined, null, [], '']) {
      await page.evaluate((tr) => { calls = [{ id: 'n', start: 1, name: 'N', tr }]; render(); }, tr);
      assert.deepEqual(await page.$$eval('#detail .tr > div', (d) => d.map((e) => e.className + '|' + e.textContent)),
        ['muted small|Kein Gesprächsverlauf vorhanden.'], JSON.stringify(tr));
    }
    await page.evaluate(() => { calls = [{ id: 'n', start: 1, name: 'N', tr: [['AI', 'gross'], ['x', 'y'], 'lose'] }]; render(); });
    assert.deepEqual(await page.$$eval('#detail .tr > div', (d) => d.map((e) => e.className + '|' + e.textContent)),
      ['|Anrufergross', '|Anrufery', '|Anruferlose']);
    await context.close();
  });

  test('buttons by state', async () => {
    const { page, context } = await openPage(env, { storage: { 'orva-states': '{"c1":"trash"}' } });
    await page.click('#filter [data-v="done"]');
    assert.equal((await buttons(page))[2], 'button|btn primary|toggle|Wieder öffnen|||');
    await page.click('#filter [data-v="trash"]');
    assert.deepEqual(await buttons(page), ['button|btn primary|restore|Wiederherstellen|||', 'button|btn danger|purge|Endgültig löschen|||']);
    assert.equal(await text(page, '#detail .dh > .tag'), 'PAPIERKORB', 'state before urgency');
    await context.close();
  });
});

describe('actions and undo', () => {
  test('"Erledigt", then undo within the time', async () => {
    const { page, context } = await openPage(env);
    await act(page, 'toggle');
    assert.equal(await text(page, '#toastText'), 'Nach „Erledigt“ verschoben');
    assert.equal(await toastShown(page), true);
    assert.deepEqual(await rowIds(page), ['c2', 'c3']);
    assert.deepEqual(await selectedIds(page), ['c2']);
    await page.clock.runFor(4999);
    await page.click('#undo');
    assert.equal(await toastShown(page), false);
    assert.deepEqual(await rowIds(page), ['c1', 'c2', 'c3']);
    assert.deepEqual(await selectedIds(page), ['c2']);
    assert.deepEqual(await storedStates(page), { c1: 'open', c4: 'done' });
    await context.close();
  });

  test('two changes: undo takes back only the second', async () => {
    const { page, context } = await openPage(env);
    await act(page, 'toggle'); // c1 done
    await page.clock.runFor(3000);
    await act(page, 'trash'); // c2 trash
    assert.equal(await text(page, '#toastText'), 'In den Papierkorb gelegt');
    await page.clock.runFor(4000); // 7 s after the first, 4 s after the second: still shown
    assert.equal(await toastShown(page), true);
    await page.click('#undo');
    assert.equal(await states(page), 'done open open done');
    await context.close();
  });

  test('no undo once the notice has hidden itself', async () => {
    const { page, context } = await openPage(env);
    await act(page, 'trash');
    await page.clock.runFor(5000);
    assert.equal(await toastShown(page), false);
    assert.equal(await page.$eval('#toast', (t) => getComputedStyle(t).pointerEvents), 'none');
    await page.evaluate(() => document.getElementById('undo').click());
    assert.equal(await states(page), 'trash open open done');
    await context.close();
  });

  test('done, trash, restore comes back open; undo puts it back into the trash', async () => {
    const { page, context } = await openPage(env, { storage: { 'orva-states': '{"c2":"done"}' } });
    await page.click('#filter [data-v="done"]');
    await page.click('#list .call[data-id="c2"]');
    await act(page, 'trash');
    await page.click('#filter [data-v="trash"]');
    await act(page, 'restore');
    assert.equal(await text(page, '#toastText'), 'Wiederhergestellt');
    assert.equal(await states(page), 'open open open done');
    await page.click('#undo');
    assert.equal(await states(page), 'open trash open done');
    await context.close();
  });

  test('reopen a done call', async () => {
    const { page, context } = await openPage(env);
    await page.click('#filter [data-v="done"]');
    await act(page, 'toggle');
    assert.equal(await text(page, '#toastText'), 'Wieder geöffnet');
    assert.equal(await states(page), 'open open open open');
    await context.close();
  });

  test('delete for good: counted nowhere; undo brings it back to the trash', async () => {
    const { page, context } = await openPage(env, { storage: { 'orva-states': '{"c1":"trash"}' } });
    await page.click('#filter [data-v="trash"]');
    await act(page, 'purge');
    assert.equal(await text(page, '#toastText'), 'Endgültig gelöscht');
    assert.equal(await counters(page), '2 1 1 2 1 0');
    assert.equal(await text(page, '#list'), 'Papierkorb ist leer.');
    await page.click('#undo');
    assert.equal(await states(page), 'trash open open done');
    await context.close();
  });

  test('empty the trash of three: one write, one notice, one undo for all', async () => {
    const { page, context } = await openPage(env, { storage: { 'orva-states': '{"c1":"trash","c2":"trash","c4":"trash"}' } });
    await page.click('#filter [data-v="trash"]');
    await page.fill('#q', 'lühring'); // hidden calls are emptied too
    await page.evaluate(() => {
      window.writes = 0;
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (...a) { window.writes++; return set.apply(this, a); };
    });
    await page.click('#listfoot [data-act="empty"]');
    assert.equal(await text(page, '#toastText'), '3 endgültig gelöscht');
    assert.equal(await page.evaluate(() => window.writes), 1);
    assert.equal(await states(page), 'gone gone open gone');
    assert.equal(await counters(page), '1 1 0 1 0 0');
    assert.equal(await text(page, '#listfoot'), '');
    await page.click('#undo');
    assert.equal(await states(page), 'trash trash open trash');
    assert.deepEqual(await storedStates(page), { c1: 'trash', c2: 'trash', c4: 'trash' });
    await context.close();
  });
});

describe('copying and the status line', () => {
  for (const [clipboard, message, copied] of [
    ['ok', 'Nummer kopiert', ['0441 0187342']],
    ['refuse', 'Nummer: 0441 0187342', []],
    ['absent', 'Nummer: 0441 0187342', []],
  ]) {
    test(`clipboard ${clipboard}`, async () => {
      const { page, context } = await openPage(env, { clipboard });
      await act(page, 'copy');
      await page.waitForFunction((m) => document.getElementById('status').textContent === m, message);
      assert.deepEqual(await page.evaluate(() => window.copied), copied);
      await page.clock.runFor(2200);
      assert.equal(await text(page, '#status'), DEFAULT_STATUS);
      await context.close();
    });
  }

  test('say twice: the default comes back 2,200 ms after the second', async () => {
    const { page, context } = await openPage(env);
    await page.evaluate(() => say('eins'));
    await page.clock.runFor(1500);
    await page.evaluate(() => say('zwei'));
    await page.clock.runFor(2199);
    assert.equal(await text(page, '#status'), 'zwei');
    await page.clock.runFor(1);
    assert.equal(await text(page, '#status'), DEFAULT_STATUS);
    await context.close();
  });
});

describe('connections panel', () => {
  test('badge and gear open and close it', async () => {
    const { page, context } = await openPage(env);
    const stateOf = () => page.evaluate(() => [document.getElementById('conn').hidden, document.getElementById('gear').getAttribute('aria-expanded')]);
    assert.deepEqual(await stateOf(), [true, 'false']);
    await page.click('#liveText');
    assert.deepEqual(await stateOf(), [false, 'true']);
    await page.click('#liveBadge');
    assert.deepEqual(await stateOf(), [true, 'false']);
    await page.click('#gear svg');
    assert.deepEqual(await stateOf(), [false, 'true']);
    await context.close();
  });
});
