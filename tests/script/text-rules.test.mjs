// The thirteen text rules, as the page sees them, against the exact patterns
// they are defined by: on inputs chosen to trip the rewritten rules, on
// seeded random strings, and on large hostile texts.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, html, closeBrowser } from './harness.mjs';

after(closeBrowser);

// [pattern, flags, replacement], in order: the definition.
const RULES = [
  ['Version 1\\.0(\\.[01])?(?![.\\d])', 'g', 'Version 1.0.0'],
  ['(Version [0-9.]+) \\u00b7 (Web|Browser)\\b', 'g', '$1 \u00b7 Windows'],
  ['Webversion[.:]\\s*', 'g', ''],
  [' Die Mac-App [^.]*\\.', 'g', ''],
  ['in (diesem|deinem) Browser', 'g', 'auf diesem PC'],
  [' im Browser', 'g', ' in der App'],
  [' \\(Internet oder Browser blockiert die Anfrage\\)', 'g', ' (bitte Internet pr\u00fcfen)'],
  [' und Chrome oder Safari nutzen', 'g', ''],
  ['\\u00b7 Windows \\u00b7 macOS', 'g', '\u00b7 Windows'],
  ['\\u00b7 macOS \\u00b7 Windows', 'g', '\u00b7 Windows'],
  ['^(\\s*)(Web|Browser|macOS) \\u00b7 (\\d+\\.\\d+(\\.\\d+)?)(\\s*)$', '', '$1Windows \u00b7 1.0.0$5'],
  ['Browser-Version', 'g', 'Windows-Version'],
  ['\\s*[^.!?\\n]*Mac-App[^.!?\\n]*[.!?]', 'g', ''],
];

// Each input as a new paragraph's text: what the script made of it, and what
// the defining patterns make of it in the same engine.
function shownAndDefined(page, inputs) {
  return page.evaluate(async ({ inputs, rules }) => {
    const res = rules.map(([src, flags, rep]) => [new RegExp(src, flags), rep]);
    const box = document.getElementById('box');
    const ps = inputs.map((t) => {
      const p = document.createElement('p');
      p.textContent = t;
      box.appendChild(p);
      return p;
    });
    await new Promise((ok) => setTimeout(ok, 0));
    return ps.map((p, i) => [p.textContent, res.reduce((s, [re, rep]) => s.replace(re, rep), inputs[i])]);
  }, { inputs, rules: RULES });
}

function assertSame(results, inputs) {
  const wrong = results.map(([shown, defined], i) => ({ input: inputs[i], shown, defined }))
    .filter((r) => r.shown !== r.defined);
  assert.deepEqual(wrong.slice(0, 5), [], `${wrong.length} of ${inputs.length} differ`);
}

const PAGE = html('<div id="box"></div>');

test('the rules give what their patterns give on inputs around blanks, line feeds and sentence marks', async () => {
  const inputs = [
    'Eins.\n  \n  Die Mac-App kommt!',
    'Eins. \n\t\u00a0\nMac-App x. Zwei.',
    'a \n b\nMac-App x.',
    'Zeile\r\nMac-App hier.',
    '\u00a0\nMac-App.',
    '\n\nMac-App!\n\nMac-App?',
    'x  .Mac-App.',
    'x.  Mac-App.',
    'Mac-App.Mac-App.Mac-App',
    'Mac-\nApp.',
    'Die Mac-App\u2028kommt. Ja',
    '  Mac-App  \n  Ende.',
    'Mac-App',
    '.Mac-App-Hinweis{display:none}.frei{color:red}',
    ' Die Mac-App  Die Mac-App x. y',
    ' Die Mac-App ohne Punkt Die Mac-App',
    ' Die Mac-App \n zwei. drei',
    'A Die Mac-App x.',
    ' Die Mac-App . Die Mac-App .',
    ' Die Mac-App kommt! Bald. Ja',
    'Hinweis: Die Mac-App folgt.\nDie Mac-App kommt.',
  ];
  const { page, close } = await openPage({ '/index.html': PAGE });
  assertSame(await shownAndDefined(page, inputs), inputs);
  await close();
});

// A small seeded generator (mulberry32), so a failure can be replayed.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

const TOKENS = [
  ' ', ' ', ' ', '  ', '\n', '\n', '\t', '\r', '\u00a0', '\u2028', '.', '.', '!', '?', ':', 'a', 'x', '1', '.0', '0',
  'Mac-App', 'Mac-App', ' Die Mac-App ', ' Die Mac-App ', 'Die', 'Mac-', 'App', '\u00b7', ' \u00b7 ',
  'Version 1.0', 'Version ', 'Web', 'Browser', 'macOS', 'Windows', 'Webversion', 'in deinem Browser',
  ' im Browser', ' und Chrome oder Safari nutzen', 'Browser-Version', ' (Internet oder Browser blockiert die Anfrage)',
];

test('the rules give what their patterns give on seeded random strings', async () => {
  const next = random(20261217);
  const inputs = [];
  for (let i = 0; i < 4000; i++) {
    let s = '';
    for (let n = Math.floor(next() * 24); n > 0; n--) s += TOKENS[Math.floor(next() * TOKENS.length)];
    inputs.push(s);
  }
  const { page, close } = await openPage({ '/index.html': PAGE });
  assertSame(await shownAndDefined(page, inputs), inputs);
  await close();
});

test('large texts of blanks and without sentence marks come through whole', async () => {
  const blanks = ' '.repeat(4000);
  const noMark = ('Die Mac-App kommt ' + 'bald und '.repeat(6000)).slice(0, 50000);
  // [text, what the page shows]
  const cases = [
    ['Hinweis zur Mac-App' + blanks + 'Ende', 'Hinweis zur Mac-App' + blanks + 'Ende'],
    ['Eins.' + blanks + '\n' + blanks + 'Hol dir die Mac-App! Zwei.', 'Eins. Zwei.'],
    ['Eins.' + blanks + 'Hol dir die Mac-App! Zwei.', 'Eins. Zwei.'],
    [noMark, noMark],
    [noMark + '.', ''],
    [' Die Mac-App '.repeat(4000), ' Die Mac-App '.repeat(4000)],
    [' Die Mac-App '.repeat(4000) + '.', ''],
  ];
  const { page, close } = await openPage({ '/index.html': PAGE });
  const got = await page.evaluate(async (texts) => {
    const box = document.getElementById('box');
    const ps = texts.map((t) => box.appendChild(Object.assign(document.createElement('p'), { textContent: t })));
    await new Promise((ok) => setTimeout(ok, 0));
    return ps.map((p) => p.textContent);
  }, cases.map((c) => c[0]));
  cases.forEach(([input, want], i) => assert.equal(got[i], want, `case ${i} (${input.length} characters)`));
  await close();
});
