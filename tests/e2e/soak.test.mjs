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
    // Answers slowly, a little at a time (so within the stall bound), for 20 s.
    '/api/trickle': (req, body, res) => {
      res.writeHead(200, { 'content-type': 'text/plain' });
      let sent = 0;
      const timer = setInterval(() => {
        res.write('x'.repeat(64));
        if (++sent === 40) { clearInterval(timer); res.end(); }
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

test('replies that arrive after the page has been quiet for a while, amid new calls, are delivered', async () => {
  // The web view renews its script context for the bridge after some quiet
  // seconds; replies of the older calls must still arrive intact.
  await session.run(`
    const s = window.__late = { done: 0, failures: [], finished: false };
    const call = (path, length) => window.__orvane.invoke('hl_fetch', { url: '${SERVICE}' + path, method: 'GET' })
      .then((r) => { if (r.body.length !== length) s.failures.push(path + ' ' + r.body.length); s.done++; },
            (e) => s.failures.push(path + ': ' + e));
    (async () => {
      const slow = Array.from({ length: 20 }, () => call('/api/trickle', ${Math.ceil(64 * 40 / 3) * 4}));
      // Not a wait for a result: the scenario itself, a quiet spell longer
      // than the 10 s after which the web view renews that context. The slow
      // replies are still on their way when it ends.
      await new Promise((ok) => setTimeout(ok, 11000));
      const quick = Array.from({ length: 200 }, () => call('/api/bytes?n=${SIZES.mib}', ${Math.ceil(SIZES.mib / 3) * 4}));
      await Promise.all(slow.concat(quick));
    })().finally(() => { s.finished = true; });`);
  const late = await waitFor(async () => {
    const s = await session.run('return { done: window.__late.done, failures: window.__late.failures.slice(0, 5), finished: window.__late.finished }');
    return s.finished && s;
  }, { what: 'the late replies', timeout: 120000, every: 500 });
  assert.deepEqual(late.failures, []);
  assert.equal(late.done, 220);
});
