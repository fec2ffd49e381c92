// Drives the real program in a real window: Xvfb with openbox (so maximize
// works), WebKitWebDriver for running script in the page, and xwininfo,
// xdotool and import for what a user sees from the outside.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createServer } from 'node:net';

export const ROOT = resolve(import.meta.dirname, '../..');
export const TEST_BINARY = join(ROOT, 'build-e2e/shell/orvane-voice-assistant');
export const TLS = { cert: join(ROOT, 'build-e2e/tls/cert.pem'), key: join(ROOT, 'build-e2e/tls/key.pem') };
// The stand-in's port is compiled into the test edition (build-test-program.sh
// reads the same variable), so two checkouts can run their window tests at once.
export const SERVICE_PORT = Number(process.env.ORVANE_E2E_PORT || 47391);
export const SERVICE = `https://localhost:${SERVICE_PORT}`;
export const TITLE = 'Orvane Voice Assistant';

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function freePort() {
  const server = createServer();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return port;
}

export async function waitFor(check, { timeout = 15000, every = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every); // the polling interval: the condition decides, the deadline only bounds
  }
}

// Resolves when the child has ended (at once if it already has).
function ended(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((ok) => child.once('exit', () => ok()));
}

// Xvfb picks a free display itself and writes its number to the given
// descriptor once it accepts clients.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((ok, fail) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) ok(text.trim());
    });
    xvfb.once('exit', (code) => fail(new Error(`Xvfb ended (${code}) before it had a display`)));
  });
  return { xvfb, display: `:${number}` };
}

// A display with a window manager, and a home of its own: its data folder,
// and desktop entries that record what the program hands to the desktop.
export async function startDesktop() {
  const home = mkdtempSync(join(tmpdir(), 'orvane-e2e-'));
  const { xvfb, display } = await startXvfb();
  const env = {
    ...process.env, DISPLAY: display, HOME: home,
    XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config'), XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: join(home, 'run'), NO_AT_BRIDGE: '1',
  };
  for (const dir of ['data/applications', 'config', 'cache', 'run']) mkdirSync(join(home, dir), { recursive: true });
  chmodSync(join(home, 'run'), 0o700);
  installRecorder(home);
  const wm = spawn('openbox', [], { env, stdio: 'ignore' });
  // The window manager is ready once it names itself on the root window.
  await waitFor(() => {
    try {
      return execFileSync('wmctrl', ['-m'], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).includes('Openbox');
    } catch { return false; }
  }, { what: 'the window manager' });
  return {
    home, display, env,
    opened: () => readLines(join(home, 'opened.log')),
    async stop() {
      wm.kill();
      xvfb.kill();
      await Promise.all([ended(wm), ended(xvfb)]);
    },
  };
}

function readLines(file) {
  return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
}

// The desktop's default handler for web, mail and telephone addresses is a
// script that writes each address it is given to opened.log.
function installRecorder(home) {
  const script = join(home, 'record-open.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(home, 'opened.log')}"\n`);
  chmodSync(script, 0o755);
  const schemes = ['http', 'https', 'tel', 'mailto'].map((s) => `x-scheme-handler/${s}`);
  writeFileSync(join(home, 'data/applications/record-open.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${script} %u\nMimeType=${schemes.join(';')};\nNoDisplay=true\n`);
  writeFileSync(join(home, 'config/mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `${s}=record-open.desktop`).join('\n')}\n`);
}

// Starts the program as a user would; resolves its exit status on `exited`.
export function startProgram(desktop, binary = TEST_BINARY, args = []) {
  const child = spawn(binary, args, { env: desktop.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((ok) => child.on('exit', (code, signal) => ok({ code, signal, stderr })));
  return { child, exited, stderr: () => stderr };
}

export function findWindow(desktop) {
  try {
    const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`],
      { env: desktop.env, encoding: 'utf8' }).trim().split('\n').filter(Boolean);
    return ids[0] || null;
  } catch { return null; }
}

export function windowInfo(desktop, id) {
  const text = execFileSync('xwininfo', ['-id', id], { env: desktop.env, encoding: 'utf8' });
  const num = (label) => Number(text.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  const props = execFileSync('xprop', ['-id', id, '_NET_WM_STATE', 'WM_NAME'], { env: desktop.env, encoding: 'utf8' });
  return {
    width: num('Width'), height: num('Height'),
    maximized: /_NET_WM_STATE_MAXIMIZED_VERT/.test(props) && /_NET_WM_STATE_MAXIMIZED_HORZ/.test(props),
    title: (props.match(/WM_NAME\(\w+\) = "(.*)"/) || [])[1],
  };
}

// Asks the window manager to close the window, as the title bar's button does.
export function closeWindow(desktop, id) {
  execFileSync('xdotool', ['windowactivate', '--sync', id, 'key', '--clearmodifiers', 'alt+F4'], { env: desktop.env });
}

export function screenshot(desktop, file) {
  mkdirSync(join(ROOT, 'out'), { recursive: true });
  const path = join(ROOT, 'out', file);
  execFileSync('import', ['-window', 'root', path], { env: desktop.env });
  return path;
}

// Colours of a screenshot at given points, read with ImageMagick.
export function pixel(path, x, y) {
  const out = execFileSync('convert', [path, '-format', `%[pixel:p{${x},${y}}]`, 'info:'], { encoding: 'utf8' });
  return out.trim();
}

// A WebDriver session on the program (test edition): the driver starts it.
export async function startSession(desktop, binary = TEST_BINARY) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: desktop.env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const res = await fetch(base + path, {
      method, headers: { 'content-type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${json.value.error}: ${json.value.message}`);
    return json.value;
  };
  await waitFor(async () => { try { await fetch(base + '/status'); return true; } catch { return false; } },
    { what: 'WebKitWebDriver' });
  const created = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
  });
  const sid = `/session/${created.sessionId}`;
  // Scripts that move hundreds of megabytes take their time on a busy
  // machine; the tests' own deadlines decide what is too slow.
  await call('POST', `${sid}/timeouts`, { script: 180000 });
  return {
    url: () => call('GET', `${sid}/url`),
    run: (script, ...args) => call('POST', `${sid}/execute/sync`, { script, args }),
    runAsync: (script, ...args) => call('POST', `${sid}/execute/async`, { script, args }),
    find: (selector) => call('POST', `${sid}/element`, { using: 'css selector', value: selector }),
    click: async (selector) => {
      const el = await call('POST', `${sid}/element`, { using: 'css selector', value: selector });
      return call('POST', `${sid}/element/${Object.values(el)[0]}/click`, {});
    },
    async close() {
      try { await call('DELETE', sid); } catch { /* the program may be gone already */ }
      driver.kill();
      await ended(driver);
    },
  };
}

// Waits until the inbox page has run its script and drawn the list.
export async function waitForInbox(session) {
  return waitFor(async () => {
    try {
      return await session.run('return location.pathname === "/orvane-voice-assistant/index.html" && !!document.querySelector("#list .call")');
    } catch { return false; }
  }, { what: 'the inbox page' });
}
