// The header logo that flips to the mark on hover and opens the maker's
// web site when clicked.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, html, closeBrowser, svgData, SITE } from './harness.mjs';

after(closeBrowser);

const WORD = svgData(400, 81); // the inbox page's word logo: 400 x 81
const SVG = (w, h) => ({ type: 'image/svg+xml', body: decodeURIComponent(svgData(w, h).split(',')[1]) });
const BASE = '<style>*{box-sizing:border-box}body{margin:0}header{padding:20px}.lg{height:16px}</style>';

const page = (body) => html(body, BASE);

const INBOX_LIKE = page(`
  <header id="hdr"><a class="brand" id="brand" href="https://other.example/brand"><img id="logo" class="lg" src="${WORD}" alt="Logo"></a></header>
  <main id="main" style="height:1200px">Inhalt</main>
  <footer><a id="flink" href="${SITE}"><img id="flogo" class="lg" src="${WORD}" alt=""></a></footer>
  <script>
    window.__seen = [];
    document.addEventListener('click', () => window.__seen.push('page'));
    window.addEventListener('click', () => window.__seen.push('window'));
  </script>`);

const wrapped = (p) => p.evaluate(() => {
  const w = document.querySelectorAll('.bxl');
  return w.length ? [...w].map((x) => x.querySelector('.word').id) : [];
});

test('the word logo near the top is wrapped at the first try with its mark face', async () => {
  const { page: p, close } = await openPage({ '/index.html': INBOX_LIKE }, { clock: true });
  const r = await p.evaluate(() => {
    const w = document.querySelector('.bxl');
    const flip = w.firstElementChild;
    const [word, mark] = flip.children;
    const near = (length, want) => Math.abs(parseFloat(length) - want) < 0.01;
    return {
      wrapperIn: w.parentElement.id,
      wrapperKids: w.children.length,
      flip: [flip.tagName, flip.className, flip.children.length],
      word: [word.id, word.className, near(word.style.height, 16)],
      mark: [mark.tagName, mark.className, mark.getAttribute('src'), mark.getAttribute('alt'), near(mark.style.height, 11.52)],
      wordBox: Math.abs(word.getBoundingClientRect().height - 16) < 0.5,
    };
  });
  assert.deepEqual(r, {
    wrapperIn: 'brand',
    wrapperKids: 1,
    flip: ['SPAN', 'flip', 2],
    word: ['logo', 'lg face word', true],
    mark: ['IMG', 'face mark', '/assets/logo-mark-white.png', '', true],
    wordBox: true,
  });
  // The footer logo is never taken, whatever the tries.
  await p.click('#main');
  await p.clock.runFor(5000);
  assert.deepEqual(await wrapped(p), ['logo']);
  await close();
});

test('which image counts as the word logo', async () => {
  const img = (style, src = WORD, id = 'x') => `<img id="${id}" src="${src}" style="${style}">`;
  // [page body, id of the wrapped image or null]
  const cases = [
    [img('width:56px;height:16px'), null], // exactly 3.5 : 1
    [img('width:57px;height:16px'), 'x'],
    [`<div style="height:140px"></div>${img('height:16px')}`, null],
    [`<div style="height:139px"></div>${img('height:16px')}`, 'x'],
    [img('height:16px;position:relative;top:-30px'), 'x'], // partly above the view
    [`<footer>${img('height:16px')}</footer>`, null],
    [img('height:16px;display:none'), null],
    [img('width:80px;height:16px', '/img/wide.png'), null],
    [img('height:16px', '/img/brand/logo-word-white.png'), 'x'],
    [img('width:16px;height:16px', '/img/brand/logo-word-white.png'), 'x'],
    [img('height:16px', 'data:text/plain,abc'), null],
    [`${img('width:20px;height:16px', WORD, 'a')}${img('height:16px', WORD, 'b')}${img('height:16px', WORD, 'c')}`, 'b'],
  ];
  for (const [body, want] of cases) {
    const { page: p, close } = await openPage({
      '/index.html': page(body),
      '/img/wide.png': SVG(400, 81),
      '/img/brand/logo-word-white.png': SVG(400, 81),
    }, { clock: true });
    await p.waitForFunction(() => [...document.images].every((i) => i.complete));
    await p.evaluate(() => document.body.click()); // one more try, once every picture has its size
    await p.clock.runFor(300);
    assert.deepEqual(await wrapped(p), want ? [want] : [], body);
    await close();
  }
});

test('the mark face comes from the folder of a file logo', async () => {
  const { page: p, close } = await openPage({
    '/index.html': page('<header><img class="lg" src="/img/brand/logo-word-white.png?v=2"></header>'),
    '/img/brand/logo-word-white.png': SVG(400, 81),
  });
  await p.waitForSelector('.bxl');
  assert.equal(await p.evaluate(() => document.querySelector('.mark').getAttribute('src')),
    '/img/brand/logo-mark-white.png?v=2');
  await close();
});

test('tries run at once, at 800 ms and 2,500 ms, and 300 ms after each click that reaches the document', async () => {
  const shownAt = (ms) => page(`
    <header><img id="logo" class="lg" src="${WORD}" style="display:none"></header>
    <main id="main"><button id="stop">x</button></main>
    <script>
      setTimeout(() => { document.getElementById('logo').style.display = ''; }, ${ms});
      document.getElementById('stop').addEventListener('click', (e) => e.stopPropagation());
    </script>`);
  // [logo shown at, clock steps with whether it is wrapped after each]
  const cases = [
    [500, [[799, false], [1, true]]],
    [1000, [[2499, false], [1, true]]],
    [3000, [[10000, false], ['stop', false], [1000, false], ['main', false], [299, false], [1, true]]],
  ];
  for (const [ms, steps] of cases) {
    const { page: p, close } = await openPage({ '/index.html': shownAt(ms) }, { clock: true });
    let at = 0;
    for (const [step, want] of steps) {
      if (typeof step === 'number') {
        await p.clock.runFor(step);
        at += step;
      } else {
        await p.click('#' + step);
      }
      assert.equal((await wrapped(p)).length, want ? 1 : 0, `shown at ${ms}, step ${step} (${at} ms)`);
    }
    await close();
  }
});

test('one wrapper at most, however many logos and clicks', async () => {
  const { page: p, close } = await openPage({
    '/index.html': page(`<header><img id="a" class="lg" src="${WORD}"><img id="b" class="lg" src="${WORD}"></header><main id="main">x</main>`),
  }, { clock: true });
  await p.click('#main');
  await p.clock.runFor(3000);
  await p.click('#main');
  await p.clock.runFor(400);
  assert.deepEqual(await wrapped(p), ['a']);
  await close();
});

// Until every animation of the wrapper has run its course.
const settled = (p) => p.evaluate(() =>
  Promise.all(document.querySelector('.bxl').getAnimations({ subtree: true }).map((a) => a.finished)));

test('hovering shows the mark, leaving shows the word again', async () => {
  const { page: p, close } = await openPage({ '/index.html': INBOX_LIKE });
  await p.waitForSelector('.bxl');
  const faces = () => p.evaluate(() => ['.word', '.mark'].map((s) => getComputedStyle(document.querySelector(s)).opacity));
  const cls = () => p.evaluate(() => document.querySelector('.bxl').className);
  assert.deepEqual(await faces(), ['1', '0']);
  await p.hover('.bxl');
  assert.equal(await cls(), 'bxl bx-spin');
  await settled(p);
  assert.deepEqual(await faces(), ['0', '1']);
  await p.mouse.move(600, 600);
  assert.equal(await cls(), 'bxl bx-unspin');
  await settled(p);
  assert.deepEqual(await faces(), ['1', '0']);
  await close();
});

test('leaving during the spin turns back at once; entering during the turn back spins anew', async () => {
  const { page: p, close } = await openPage({ '/index.html': INBOX_LIKE });
  await p.waitForSelector('.bxl');
  const r = await p.evaluate(() => {
    const w = document.querySelector('.bxl');
    const flip = w.querySelector('.flip');
    const anim = () => flip.getAnimations().map((a) => [a.animationName, Math.round(a.currentTime ?? 0)]);
    // Each turn is put 300 ms into its course, as if the pointer stayed that long.
    const into = () => flip.getAnimations().forEach((a) => { a.currentTime = 300; });
    const out = {};
    w.dispatchEvent(new MouseEvent('mouseleave'));
    out.leaveFirst = w.className;
    w.dispatchEvent(new MouseEvent('mouseenter'));
    into();
    out.spinning = anim();
    w.dispatchEvent(new MouseEvent('mouseleave'));
    out.back = anim();
    into();
    w.dispatchEvent(new MouseEvent('mouseenter'));
    out.again = anim();
    out.cls = w.className;
    return out;
  });
  assert.deepEqual(r, {
    leaveFirst: 'bxl',
    spinning: [['bxspin', 300]],
    back: [['bxspinBack', 0]],
    again: [['bxspin', 0]],
    cls: 'bxl bx-spin',
  });
  await close();
});

test('a click on the wrapped logo opens the maker\'s site once and nothing else sees it', async () => {
  const { page: p, opened, close } = await openPage({ '/index.html': INBOX_LIKE });
  await p.waitForSelector('.bxl');
  await p.click('#logo');
  assert.deepEqual(await opened(), [SITE]);
  assert.deepEqual(await p.evaluate(() => window.__seen), []);
  // The footer logo is an ordinary outside link.
  await p.click('#flogo');
  assert.deepEqual(await opened(), [SITE, SITE]);
  assert.deepEqual(await p.evaluate(() => window.__seen), ['page', 'window']);
  assert.equal(p.url(), 'http://app.localhost/index.html');
  await close();
});
