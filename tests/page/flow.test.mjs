// The access key form, and the whole flow as a user goes through it.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnv, openPage, rowIds, text, rec } from './helpers.mjs';

let env;
before(async () => { env = await startEnv(); });
after(async () => { await env.close(); });

const key = (page) => page.evaluate(() => localStorage.getItem('orva-key'));
const note = (page) => text(page, '#keyNote');
const SAVED = 'Zugangsschlüssel gespeichert. Klicke auf „Verbinden“, um die echten Anrufe zu laden.';

describe('access key form', () => {
  test('save by Enter and by button, reject blanks, remove; never starts an attempt', async () => {
    const { page, context, fetched } = await openPage(env);
    await page.click('#gear');
    assert.equal(await note(page), 'Noch kein Zugangsschlüssel gespeichert.');
    assert.equal(await page.isDisabled('#keyDel'), true);
    assert.equal(await page.getAttribute('#keyInput', 'type'), 'password');

    await page.fill('#keyInput', '   ');
    await page.press('#keyInput', 'Enter');
    assert.equal(await note(page), 'Bitte einen Zugangsschlüssel eingeben.');
    assert.equal(await key(page), null);

    await page.fill('#keyInput', '  abc-123 ');
    await page.press('#keyInput', 'Enter');
    assert.equal(await key(page), 'abc-123');
    assert.equal(await note(page), SAVED);
    assert.equal(await page.inputValue('#keyInput'), '', 'the key is not left in the field');

    await page.fill('#keyInput', 'neu-456');
    await page.click('#keyForm button[type="submit"]');
    assert.equal(await key(page), 'neu-456');

    await page.click('#keyDel');
    assert.equal(await key(page), null);
    assert.equal(await note(page), 'Zugangsschlüssel entfernt. Klicke auf „Verbinden“, um die Anzeige zu aktualisieren.');
    assert.equal(await fetched(), 0);
    await context.close();
  });

  test('a stored key is never shown; the field stays empty after a reload', async () => {
    const { page, context } = await openPage(env, { key: 'geheim-789', api: async () => ({ body: { ok: false } }) });
    await page.click('#gear');
    assert.equal(await page.inputValue('#keyInput'), '');
    assert.equal(await note(page), 'Ein Zugangsschlüssel ist gespeichert.');
    assert.equal(await page.isDisabled('#keyDel'), false);
    assert.equal(await page.evaluate(() => document.body.innerHTML.includes('geheim-789')), false);
    await context.close();
  });

  test('storage that refuses the key says so', async () => {
    const { page, context } = await openPage(env, { brokenStorage: true });
    await page.click('#gear');
    await page.fill('#keyInput', 'abc');
    await page.press('#keyInput', 'Enter');
    assert.equal(await note(page), 'Der Zugangsschlüssel konnte nicht gespeichert werden – der Speicher ist nicht verfügbar.');
    await context.close();
  });
});

describe('the whole flow', () => {
  test('enter a key, connect, see the live calls, mark one done, reload, still done', async () => {
    const seen = [];
    const api = async (call) => {
      seen.push(JSON.parse(call.body).key);
      return { body: { ok: true, calls: [rec('h1', { name: 'Hanna Oltmanns' }), rec('h2', { name: 'Jens Wübbe', start: 1 })] } };
    };
    const { page, context, fetched } = await openPage(env, { api });
    assert.deepEqual(await rowIds(page), ['c1', 'c2', 'c3']);
    await page.click('#gear');
    await page.fill('#keyInput', 'mein-schlüssel');
    await page.click('#keyForm button[type="submit"]');
    assert.equal(await fetched(), 0);
    await page.click('#connBtn');
    await page.waitForFunction(() => document.getElementById('srcLabel').textContent === 'Live');
    assert.deepEqual(seen, ['mein-schlüssel']);
    assert.deepEqual(await rowIds(page), ['h1', 'h2']);
    assert.equal(await text(page, '#connBtn'), 'Jetzt abrufen');
    await page.click('#list .call[data-id="h2"]');
    await page.click('#detail [data-act="toggle"]');
    assert.deepEqual(await rowIds(page), ['h1']);

    await page.reload();
    await page.waitForFunction(() => document.getElementById('srcLabel').textContent === 'Live');
    assert.deepEqual(seen, ['mein-schlüssel', 'mein-schlüssel'], 'the start attempt uses the stored key');
    assert.deepEqual(await rowIds(page), ['h1']);
    await page.click('#filter [data-v="done"]');
    assert.deepEqual(await rowIds(page), ['h2']);
    await context.close();
  });
});
