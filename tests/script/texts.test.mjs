// The rewriting of texts of the web and Mac editions.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, html, closeBrowser } from './harness.mjs';

after(closeBrowser);

// [text the page writes, text shown]
const CASES = [
  ['Version 1.0', 'Version 1.0.0'],
  ['Version 1.0.1', 'Version 1.0.0'],
  ['Version 1.0.0', 'Version 1.0.0'],
  ['Version 1.0 ist da', 'Version 1.0.0 ist da'],
  ['Version 1.0.2', 'Version 1.0.2'],
  ['Version 1.01', 'Version 1.01'],
  ['Jetzt in Version 1.0.', 'Jetzt in Version 1.0.'],
  ['Jetzt in Version 1.0.1.', 'Jetzt in Version 1.0.1.'],
  ['version 1.0', 'version 1.0'],
  ['Version 1.0 · Browser', 'Version 1.0.0 · Windows'],
  ['Version 2.4.1 · Web', 'Version 2.4.1 · Windows'],
  ['Version 2.4 · Webseite', 'Version 2.4 · Webseite'],
  ['Webversion: Anrufe laden', 'Anrufe laden'],
  ['Hinweis Webversion.   Neu', 'Hinweis Neu'],
  ['Die Webversion', 'Die Webversion'],
  ['Fertig. Die Mac-App folgt im Mai. Danke', 'Fertig. Danke'],
  ['Gespeichert in deinem Browser.', 'Gespeichert auf diesem PC.'],
  ['Nur in diesem Browser', 'Nur auf diesem PC'],
  ['A läuft im Browser, B im Browser', 'A läuft in der App, B in der App'],
  ['Fehler (Internet oder Browser blockiert die Anfrage)', 'Fehler (bitte Internet prüfen)'],
  ['Bitte neu laden und Chrome oder Safari nutzen.', 'Bitte neu laden.'],
  ['Verfügbar · Windows · macOS', 'Verfügbar · Windows'],
  ['Verfügbar · macOS · Windows', 'Verfügbar · Windows'],
  ['Browser · 2.3', 'Windows · 1.0.0'],
  ['  macOS · 1.2.3\n', '  Windows · 1.0.0\n'],
  ['\u00a0Web · 0.9\u00a0', '\u00a0Windows · 1.0.0\u00a0'],
  ['Web · 1', 'Web · 1'],
  ['Browser · 2.3 beta', 'Browser · 2.3 beta'],
  ['Zur Browser-Version wechseln', 'Zur Windows-Version wechseln'],
  ['Gut. Lade die Mac-App herunter! Fertig.', 'Gut. Fertig.'],
  ['Neu:\nHol dir die Mac-App? Ja', 'Neu: Ja'],
  ['Die Mac-App kommt. Danke', ' Danke'],
  ['Die Mac-App ohne Satzzeichen', 'Die Mac-App ohne Satzzeichen'],
  ['Zeile eins\nMac-App hier\nund dort.', 'Zeile eins\nMac-App hier\nund dort.'],
  ['Anruf von Frau Berg wegen Lieferung', 'Anruf von Frau Berg wegen Lieferung'],
];

const PAGE = html(`
  <main id="main">
    <p id="early">Läuft im Browser. Die Mac-App kommt bald.</p>
    <span class="chip b" id="chip">Die Webversion ist neu</span>
    <span class="chip" id="chipNoB">Webversion</span>
    <input id="field" value="im Browser" placeholder="im Browser" title="im Browser">
    <img id="pic" alt="Version 1.0" title="in deinem Browser">
  </main>
  <footer id="foot">Version 1.0.0 · <span>Browser</span></footer>`, '<title>Version 1.0 im Browser</title>');

test('text written later by the page passes the thirteen rules', async () => {
  const { page, close } = await openPage({ '/index.html': PAGE });
  const shown = await page.evaluate(async (inputs) => {
    const ps = inputs.map((t) => {
      const p = document.createElement('p');
      p.textContent = t;
      document.getElementById('main').appendChild(p);
      return p;
    });
    await new Promise((ok) => setTimeout(ok, 0));
    return ps.map((p) => p.textContent);
  }, CASES.map((c) => c[0]));
  CASES.forEach(([input, want], i) => assert.equal(shown[i], want, JSON.stringify(input)));
  await close();
});

test('text present at load is rewritten; attributes, fields, title and split texts are not', async () => {
  const { page, close } = await openPage({ '/index.html': PAGE });
  const r = await page.evaluate(() => {
    const f = document.getElementById('field');
    const pic = document.getElementById('pic');
    return {
      early: document.getElementById('early').textContent,
      chip: document.getElementById('chip').textContent,
      chipNoB: document.getElementById('chipNoB').textContent,
      foot: document.getElementById('foot').textContent,
      attrs: [f.value, f.placeholder, f.title, pic.alt, pic.title, document.title],
    };
  });
  assert.deepEqual(r, {
    early: 'Läuft in der App.',
    chip: 'Windows · 1.0.0',
    chipNoB: 'Webversion',
    foot: 'Version 1.0.0 · Browser',
    attrs: ['im Browser', 'im Browser', 'im Browser', 'Version 1.0', 'in deinem Browser', 'Version 1.0 im Browser'],
  });
  await close();
});

test('every way of adding text is seen, a changed text value is not, and unchanged nodes are not written', async () => {
  const { page, close } = await openPage({ '/index.html': PAGE });
  const r = await page.evaluate(async () => {
    const main = document.getElementById('main');
    const writes = [];
    new MutationObserver((recs) => recs.forEach((m) => writes.push(m.target.nodeValue)))
      .observe(document.body, { characterData: true, subtree: true });
    const tick = () => new Promise((ok) => setTimeout(ok, 0));

    const deep = document.createElement('div');
    deep.innerHTML = '<ul><li>Nur <b>jetzt im Browser</b> testen</li></ul><p>Anruf um 9 Uhr</p>';
    main.appendChild(deep);

    const holder = document.createElement('p');
    holder.textContent = 'Version 1.0';
    main.appendChild(holder);
    await tick();
    holder.appendChild(document.createTextNode(' im Browser'));

    const html = document.createElement('p');
    main.appendChild(html);
    await tick();
    html.innerHTML = 'Browser-Version <i>Browser · 3.1</i>';

    const changed = document.createElement('p');
    changed.textContent = 'Hallo';
    main.appendChild(changed);
    await tick();
    changed.firstChild.nodeValue = 'Läuft im Browser';

    const gone = document.createTextNode('im Browser');
    main.appendChild(gone);
    main.removeChild(gone);
    main.appendChild(document.createComment('im Browser'));
    await tick();

    return {
      deep: deep.textContent,
      holder: holder.textContent,
      html: html.textContent,
      changed: changed.textContent,
      gone: gone.nodeValue,
      writes,
    };
  });
  assert.deepEqual(r, {
    deep: 'Nur jetzt in der App testenAnruf um 9 Uhr',
    holder: 'Version 1.0.0 in der App',
    html: 'Windows-Version Windows · 1.0.0',
    changed: 'Läuft im Browser',
    gone: 'im Browser',
    // Only the page's own change of "Hallo" and the texts that a rule changed.
    writes: ['jetzt in der App', 'Version 1.0.0', ' in der App', 'Windows-Version ', 'Windows · 1.0.0', 'Läuft im Browser'],
  });
  await close();
});

// Counts the script's walks over the page's text.
const COUNT_WALKS = `
window.__walks = 0;
const createTreeWalker = Document.prototype.createTreeWalker;
Document.prototype.createTreeWalker = function () { window.__walks++; return createTreeWalker.apply(this, arguments); };`;

test('a burst of added nodes walks each parent once and ends as node-by-node adding does', async () => {
  const old = Array.from({ length: 50 }, () => 'Alt im Browser ').join('</span><span>');
  const page0 = html(`<div id="one"><span>${old}</span></div><div id="two"><span>${old}</span></div>`);
  const { page, close } = await openPage({ '/index.html': page0 }, { before: [COUNT_WALKS] });
  const r = await page.evaluate(async () => {
    const tick = () => new Promise((ok) => setTimeout(ok, 0));
    // Text nodes and elements into a parent that already holds text.
    async function add(host, each) {
      for (let i = 0; i < 200; i++) {
        host.appendChild(document.createTextNode(i % 2 ? 'Nur im Browser ' : 'Version 1.0 '));
        if (i % 50 === 0) host.appendChild(Object.assign(document.createElement('b'), { textContent: 'in deinem Browser' }));
        if (each) await tick();
      }
      await tick();
    }
    const values = (host) => [...host.childNodes].map((n) => n.textContent);
    const one = document.getElementById('one');
    const two = document.getElementById('two');
    window.__walks = 0;
    await add(one, false);
    const burstWalks = window.__walks;
    await add(two, true);

    window.__walks = 0;
    const bodyTexts = [];
    for (let i = 0; i < 100; i++) bodyTexts.push(document.body.appendChild(document.createTextNode(' im Browser')));
    await tick();
    return {
      burstWalks,
      bodyWalks: window.__walks,
      same: JSON.stringify(values(one)) === JSON.stringify(values(two)),
      one: values(one).slice(49, 53).concat(values(one).slice(-1)),
      body: [...new Set(bodyTexts.map((t) => t.nodeValue))],
    };
  });
  assert.deepEqual(r, {
    burstWalks: 1,
    bodyWalks: 1,
    same: true,
    one: ['Alt in der App ', 'Version 1.0.0 ', 'auf diesem PC', 'Nur in der App ', 'Nur in der App '],
    body: [' in der App'],
  });
  await close();
});

test('text that is data keeps its text: form fields, options, JSON data blocks, style sheets', async () => {
  const data = '{"hint":"Die Mac-App kommt. Bald.","v":"Version 1.0","s":"in deinem Browser"}';
  const PAGE2 = html(`
    <form id="form">
      <textarea name="note">Gespeichert in deinem Browser</textarea>
      <select name="ver"><option>Version 1.0</option><option value="b">Nur im Browser</option></select>
    </form>
    <script type="application/json" id="data">${data}</script>
    <style>.Mac-App-Hinweis{display:none}.frei{color:red}</style>
    <p class="Mac-App-Hinweis" id="hidden">versteckt</p>
    <p id="visible">Gespeichert in deinem Browser</p>`);
  const { page, close } = await openPage({ '/index.html': PAGE2 });
  const r = await page.evaluate(async () => {
    const form = document.getElementById('form');
    const [ta] = form.getElementsByTagName('textarea');
    const sel = form.querySelector('select');
    // The same kinds of text, added later.
    ta.appendChild(document.createTextNode(' im Browser'));
    const ta2 = Object.assign(document.createElement('textarea'), { name: 'later', textContent: 'Version 1.0 im Browser' });
    form.appendChild(ta2);
    sel.add(new Option('Version 1.0.1'));
    const opt = document.createElement('option');
    sel.add(opt);
    opt.appendChild(document.createElement('span')).textContent = 'im Browser';
    const json = Object.assign(document.createElement('script'), { type: 'application/json', textContent: '["in diesem Browser"]' });
    document.body.appendChild(json);
    const later = document.body.appendChild(Object.assign(document.createElement('p'), { textContent: 'Version 1.0 im Browser' }));
    await new Promise((ok) => setTimeout(ok, 0));
    return {
      form: [...new FormData(form)],
      options: [...sel.options].map((o) => o.text),
      data: document.getElementById('data').textContent,
      json: json.textContent,
      hidden: getComputedStyle(document.getElementById('hidden')).display,
      visible: [document.getElementById('visible').textContent, later.textContent],
    };
  });
  assert.deepEqual(r, {
    form: [['note', 'Gespeichert in deinem Browser im Browser'], ['ver', 'Version 1.0'], ['later', 'Version 1.0 im Browser']],
    options: ['Version 1.0', 'Nur im Browser', 'Version 1.0.1', 'im Browser'],
    data,
    json: '["in diesem Browser"]',
    hidden: 'none',
    visible: ['Gespeichert auf diesem PC', 'Version 1.0.0 in der App'],
  });
  await close();
});
