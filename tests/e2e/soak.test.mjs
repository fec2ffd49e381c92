// Many relayed replies in a row, small and large: the program stays up and answers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor, SERVICE } from './harness.mjs';
import { openInbox } from './stand-in.mjs';

const SIZES = { small: 1024, mib: 2 ** 20, large: 64 * 2 ** 20 };
const bodies = Object.fromEntries(Object.entries(SIZES).map(([k, n]) => [n, Buffer.alloc(n, 0x61 + k.length)]));

let desktop, service, session, inbox;
before(async () => {
  inbox = await openInbox({
    '/api/bytes': (req) => ({ headers: { 'content-type': 'application/octet-stream' },
      body: bodies[new URL(req.url, 'https://x').searchParams.get('n')] }),
    // Answers after 12 s, a little at a time so that the relay's stall bound
    // never ends it; nothing else reaches the bridge meanwhile.
    '/api/late': (req, body, res) => {
      res.writeHead(200, { 'content-type': 'text/plain' });
      let sent = 0;
      const timer = setInterval(() => {
        res.write('x'.repeat(64));
        if (++sent === 24) { clearInterval(timer); res.end(); }
      }, 500);
      return 'silent';
    },
  });
  ({ desktop, service, session } = inbox);
});
after(() => inbox.close());

test('3,000 small replies, 200 of 1 MiB and 3 of 64 MiB: the program is still running and answers', async () => {
  // The loop runs in the page; the test only watches its progress.
  await session.run(`
    const soak = window.__soak = { done: 0, failures: [], finished: false };
    async function round(count, size, parallel) {
      const expected = Math.ceil(size / 3) * 4;
      let next = 0;
      async function worker() {
        while (next < count) {
          next++;
          try {
            const r = await window.__orvane.invoke('hl_fetch',
              { url: '${SERVICE}/api/bytes?n=' + size, method: 'GET' });
            if (r.status !== 200 || r.body.length !== expected) soak.failures.push(size + ': ' + r.status + ' ' + r.body.length);
          } catch (e) {
            soak.failures.push(size + ': ' + e);
          }
          soak.done++;
        }
      }
      await Promise.all(Array.from({ length: parallel }, worker));
    }
    (async () => {
      await round(3000, ${SIZES.small}, 4);
      await round(200, ${SIZES.mib}, 2);
      await round(3, ${SIZES.large}, 1);
    })().finally(() => { soak.finished = true; });`);
  const soak = await waitFor(async () => {
    const s = await session.run('return { done: window.__soak.done, failures: window.__soak.failures.slice(0, 5), finished: window.__soak.finished }');
    return s.finished && s;
  }, { what: 'the soak', timeout: 300000, every: 500 });
  assert.deepEqual(soak.failures, []);
  assert.equal(soak.done, 3203);
  assert.equal(await session.run('return document.title.length > 0'), true);
  const name = await session.runAsync(`const done = arguments[arguments.length - 1];
    window.__orvane.invoke('app|name', {}).then(done, (e) => done('error: ' + e));`);
  assert.equal(name, 'Orvane Voice Assistant');
});

test('answers that land in a quiet spell, then a burst of calls: the program stays up and answers all', async () => {
  // The web view renews the script context it keeps for messages after some
  // quiet seconds. Answers given inside such a spell, followed by a burst, tore
  // down a bridge that built its answers as script values; this bridge builds
  // none. Each cycle is the scenario itself: slow answers that arrive after
  // 12 quiet seconds, then 100 relays of 1 MiB and 100 window commands at once.
  await session.run(`
    const s = window.__quiet = { cycles: 0, failures: [], finished: false };
    const relay = (path) => window.__orvane.invoke('hl_fetch', { url: '${SERVICE}' + path, method: 'GET' });
    const expect = (promise, what, check) => promise.then((r) => { if (!check(r)) s.failures.push(what + ': ' + JSON.stringify(r).slice(0, 80)); },
      (e) => s.failures.push(what + ': ' + e));
    (async () => {
      for (let cycle = 0; cycle < 6; cycle++) {
        await Promise.all(Array.from({ length: 20 }, () => expect(relay('/api/late'), 'late', (r) => r.body.length === ${Math.ceil(64 * 24 / 3) * 4})));
        const burst = [];
        for (let i = 0; i < 100; i++) {
          burst.push(expect(relay('/api/bytes?n=${SIZES.mib}'), 'burst', (r) => r.body.length === ${Math.ceil(SIZES.mib / 3) * 4}));
          burst.push(expect(window.__orvane.invoke('window|inner_size', {}), 'size', (r) => r.width > 0));
        }
        await Promise.all(burst);
        s.cycles++;
      }
    })().finally(() => { s.finished = true; });`);
  const quiet = await waitFor(async () => {
    const s = await session.run('return { cycles: window.__quiet.cycles, failures: window.__quiet.failures.slice(0, 5), finished: window.__quiet.finished }');
    return s.finished && s;
  }, { what: 'the quiet-spell cycles', timeout: 300000, every: 500 });
  assert.deepEqual(quiet.failures, []);
  assert.equal(quiet.cycles, 6);
});
