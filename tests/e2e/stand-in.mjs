// A loopback stand-in of the Hafenlager service (HTTPS, with the test
// edition's certificate) that records every request it gets.
import { createServer } from 'node:https';
import { createServer as createHttpServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { TLS, SERVICE_PORT, startDesktop, startSession, waitForInbox } from './harness.mjs';

const PAGE_ORIGIN = 'orvane://app.localhost';

export async function startService(routes = {}) {
  const requests = [];
  const server = createServer({ cert: readFileSync(TLS.cert), key: readFileSync(TLS.key) }, (req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      requests.push({ method: req.method, url: req.url, headers: req.headers, body });
      const cors = { 'access-control-allow-origin': PAGE_ORIGIN, 'access-control-allow-headers': 'content-type',
        'access-control-allow-methods': 'POST, GET' };
      if (req.method === 'OPTIONS') { res.writeHead(204, cors).end(); return; }
      const route = routes[new URL(req.url, 'https://x').pathname];
      if (!route) { res.writeHead(404, cors).end('not here'); return; }
      const answer = route(req, body, res);
      if (answer === 'silent') return; // accepted; never answered, or answered by the route itself
      const { status = 200, headers = {}, body: out = '', delay = 0 } = answer;
      const send = () => res.writeHead(status, { ...cors, ...headers }).end(out);
      if (delay) setTimeout(send, delay); else send();
    });
  });
  await new Promise((ok, fail) => {
    server.once('error', (e) => fail(new Error(`the stand-in service needs port ${SERVICE_PORT}, compiled into the test edition: ${e.message}`)));
    server.listen(SERVICE_PORT, '127.0.0.1', ok);
  });
  return {
    requests,
    close: () => new Promise((ok) => { server.close(ok); server.closeAllConnections(); }),
  };
}

// A page of another origin that the navigation rule lets into the window;
// with `redirect`, every request is sent on there with a 302 instead.
export async function startLocalhostPage(html, { redirect } = {}) {
  const server = createHttpServer((req, res) => {
    if (redirect) res.writeHead(302, { location: redirect }).end();
    else res.writeHead(200, { 'content-type': 'text/html' }).end(html);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://localhost:${server.address().port}/page.html`,
    close: () => new Promise((ok) => { server.close(ok); server.closeAllConnections(); }),
  };
}

// The program showing the inbox, with the stand-in service answering `routes`:
// where most window tests start.
export async function openInbox(routes) {
  const desktop = await startDesktop();
  const service = await startService(routes);
  const session = await startSession(desktop);
  await waitForInbox(session);
  return {
    desktop, service, session,
    async close() { await session.close(); await service.close(); await desktop.stop(); },
  };
}
