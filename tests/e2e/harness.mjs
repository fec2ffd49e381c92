// Drives the real program in a real window: Xvfb with openbox (so maximize
// works), WebKitWebDriver for running script in the page, and xwininfo,
// xdotool and import for what a user sees from the outside.
import { spawn, execFileSync } from 'node:child_process';
import {
  mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, chmodSync, readdirSync, readlinkSync, statSync, openSync,
  closeSync,
} from 'node:fs';
import { createHash } from 'node:crypto';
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

// Starts a server that writes one line to descriptor 3 once it accepts
// clients: Xvfb its display number, dbus-daemon its address. What it says
// on standard error goes to `log`.
async function startAnnouncing(command, args, what, log) {
  const errors = openSync(log, 'w');
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', errors, 'pipe'] });
  closeSync(errors);
  const line = await new Promise((ok, fail) => {
    let text = '';
    child.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) ok(text.trim());
    });
    child.once('exit', (code) => fail(new Error(`${command} ended (${code}) before it had ${what}`)));
  });
  return { child, line };
}

// Xvfb picks a free display itself.
async function startXvfb(home) {
  const { child, line } = await startAnnouncing('Xvfb',
    ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], 'a display', join(home, 'xvfb.log'));
  return { xvfb: child, display: `:${line}` };
}

// A session bus of the desktop's own, so test runs never meet on a shared
// one. It starts no services: nothing runs on it but what a test starts.
async function startBus(home) {
  const socket = join(home, 'run', 'bus');
  const config = join(home, 'bus.conf');
  writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
`);
  const { child, line } = await startAnnouncing('dbus-daemon',
    [`--config-file=${config}`, '--nofork', '--print-address=3'], 'an address', join(home, 'bus.log'));
  return { bus: child, address: line };
}

// A display with a window manager, a session bus, and a home of its own: its
// data folder, and desktop entries that record what the program hands to the desktop.
export async function startDesktop() {
  const home = mkdtempSync(join(tmpdir(), 'orvane-e2e-'));
  const { xvfb, display } = await startXvfb(home);
  for (const dir of ['data/applications', 'config', 'cache', 'run']) mkdirSync(join(home, dir), { recursive: true });
  chmodSync(join(home, 'run'), 0o700);
  const { bus, address } = await startBus(home);
  const env = {
    ...process.env, DISPLAY: display, HOME: home, DBUS_SESSION_BUS_ADDRESS: address,
    XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config'), XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: join(home, 'run'), NO_AT_BRIDGE: '1',
  };
  installRecorder(home);
  const wm = spawn('openbox', [], { env, stdio: 'ignore' });
  const stop = async () => {
    for (const server of [wm, xvfb, bus]) server.kill();
    await Promise.all([ended(wm), ended(xvfb), ended(bus)]);
  };
  // The window manager is ready once it names itself on the root window; on
  // a busy machine that takes a while. A desktop that never gets ready is
  // taken down again, so the test run can end.
  await waitFor(() => {
    try {
      return execFileSync('wmctrl', ['-m'], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).includes('Openbox');
    } catch { return false; }
  }, { what: 'the window manager', timeout: 60000 }).catch(async (e) => { await stop(); throw e; });
  return { home, display, env, opened: () => readLines(join(home, 'opened.log')), stop };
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

// Visible windows, of one process when `pid` is given. Windows may go while
// we look; the X tools then fail, and the caller looks again.
function visibleWindows(desktop, pid, name = '.*') {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', ...(pid ? ['--pid', String(pid)] : []), '--name', name],
      { env: desktop.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split('\n').filter(Boolean);
  } catch { return []; }
}

function isDialog(desktop, id) {
  try {
    return execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'],
      { env: desktop.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).includes('_NET_WM_WINDOW_TYPE_DIALOG');
  } catch { return false; }
}

// The program's main window (of the process `pid`, when given), or null.
export function findWindow(desktop, pid) {
  return visibleWindows(desktop, pid, `^${TITLE}$`).find((id) => !isDialog(desktop, id)) || null;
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

// Asks the window manager to close the window, as the title bar's button
// does. A request, not a key press: a key can reach the window before the
// window manager listens for it, and then nothing closes.
export function closeWindow(desktop, id) {
  execFileSync('wmctrl', ['-i', '-c', id], { env: desktop.env });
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
  const program = childrenOf(driver.pid);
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
      // Gone for good, so that a start after this one never meets it.
      await waitFor(() => !program.some(running), { what: 'the program to end' })
        .finally(() => { driver.kill(); return ended(driver); });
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

// The processes whose parent is `pid`.
export function childrenOf(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const fields = procFields(entry);
    if (fields && Number(fields[1]) === pid) found.push(Number(entry));
  }
  return found;
}

// True while the process runs; one that has ended has closed its files and
// left the bus, even before its parent has collected it.
export function running(pid) {
  const fields = procFields(pid);
  return !!fields && fields[0] !== 'Z';
}

// The fields of /proc/<pid>/stat after the name (state, parent, ...).
function procFields(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch { return null; }
}

// The same desktop where no session bus can be reached.
export function withoutBus(desktop) {
  return { ...desktop, env: { ...desktop.env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(desktop.home, 'run', 'no-bus')}` } };
}

// A visible dialog window (of the process `pid`, when given), or null.
export function findDialog(desktop, pid) {
  return visibleWindows(desktop, pid).find((id) => isDialog(desktop, id)) || null;
}

// The program's exit, or a failure when it still runs after `timeout` ms.
export async function exitOf(program, timeout = 20000) {
  let result = null;
  program.exited.then((r) => { result = r; });
  return waitFor(() => result, { timeout, what: 'the program to end' });
}

// The test edition's data folder on this desktop: named by the identifier it was built with.
export function dataFolder(desktop) {
  const cache = readFileSync(join(ROOT, 'build-e2e/CMakeCache.txt'), 'utf8');
  return join(desktop.env.XDG_DATA_HOME, cache.match(/^ORVANE_IDENTIFIER:\w+=(.*)$/m)[1]);
}

// What a fresh start of the program finds: the value of `script` in the
// inbox. The web view's network process writes storage on its own, shortly
// after the program has gone: start again until `wanted` holds.
export async function readBack(desktop, script, wanted) {
  let value;
  await waitFor(async () => {
    const session = await startSession(desktop);
    try {
      await waitForInbox(session);
      value = await session.run(script);
      return wanted(value);
    } finally {
      await session.close();
    }
  }, { what: 'the stored state', every: 0, timeout: 60000 })
    .catch((e) => { throw new Error(`${e.message}; last read: ${JSON.stringify(value)}`); });
  return value;
}

// True while some process has a file below `folder` open.
export function inUse(folder) {
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let fds;
    try { fds = readdirSync(`/proc/${pid}/fd`); } catch { continue; }
    for (const fd of fds) {
      try { if (readlinkSync(`/proc/${pid}/fd/${fd}`).startsWith(folder + '/')) return true; } catch { /* closed meanwhile */ }
    }
  }
  return false;
}

// Every file below `folder`, by relative path, with a digest of its bytes.
export function snapshot(folder, prefix = '') {
  const files = {};
  for (const name of readdirSync(join(folder, prefix)).sort()) {
    const path = join(prefix, name);
    if (statSync(join(folder, path)).isDirectory()) Object.assign(files, snapshot(folder, path));
    else files[path] = createHash('sha256').update(readFileSync(join(folder, path))).digest('hex');
  }
  return files;
}
