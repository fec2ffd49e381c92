// The real program in a real window: what a user sees from the outside.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import {
  TEST_BINARY, startDesktop, startProgram, startSession, findWindow, windowInfo, closeWindow,
  screenshot, waitFor, waitForInbox, readBack, exitOf,
} from './harness.mjs';

let desktop;
before(async () => { desktop = await startDesktop(); });
after(async () => { await desktop.stop(); });

test('opens one maximized window with the page, and closing it ends the program with status 0', async () => {
  const program = startProgram(desktop);
  const id = await waitFor(() => findWindow(desktop), { what: 'the window' });
  const info = await waitFor(() => { const i = windowInfo(desktop, id); return i.maximized && i; },
    { what: 'maximized' });
  assert.equal(info.title, 'Orvane Voice Assistant');
  assert.ok(info.width >= 1900 && info.height >= 1000, `maximized size ${info.width}x${info.height}`);

  // The page has painted once the screen shows more than a plain area.
  const colours = () => Number(execFileSync('convert',
    [screenshot(desktop, 'window-maximized.png'), '-format', '%k', 'info:'], { encoding: 'utf8' }));
  const seen = await waitFor(() => { const n = colours(); return n > 200 && n; }, { what: 'the painted page', every: 250 });
  assert.ok(seen > 200, `the window shows a page, not a blank area (${seen} colours)`);

  closeWindow(desktop, id);
  const { code, signal } = await exitOf(program);
  assert.equal(signal, null);
  assert.equal(code, 0);
});

test('restored, the window keeps its inner size of 1440 x 900 and cannot shrink below 960 x 600', async () => {
  const program = startProgram(desktop);
  const id = await waitFor(() => findWindow(desktop), { what: 'the window' });
  await waitFor(() => windowInfo(desktop, id).maximized, { what: 'maximized' });
  const wm = (...args) => execFileSync('wmctrl', ['-i', '-r', id, ...args], { env: desktop.env });
  wm('-b', 'remove,maximized_vert,maximized_horz');
  // The state changes before the new size arrives.
  let restored;
  await waitFor(() => { restored = windowInfo(desktop, id); return !restored.maximized && restored.width < 1920; },
    { what: 'restored size', timeout: 5000 }).catch(() => {});
  assert.deepEqual([restored.width, restored.height], [1440, 900]);
  wm('-e', '0,0,0,400,300');
  const shrunk = await waitFor(() => { const i = windowInfo(desktop, id); return i.width < 1440 && i; },
    { what: 'the smaller size' });
  assert.ok(shrunk.width >= 960 && shrunk.height >= 600, `shrunk to ${shrunk.width}x${shrunk.height}`);
  closeWindow(desktop, id);
  assert.equal((await exitOf(program)).code, 0);
});

test('without a display the program writes one line and ends with a failure status', () => {
  const env = { ...desktop.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const result = spawnSync(TEST_BINARY, [], { env, encoding: 'utf8', timeout: 20000 });
  // Ended by its own hand, not by a signal: no core dump, no crash report.
  assert.equal(result.signal, null);
  assert.equal(result.status, 1);
  const lines = result.stderr.trim().split('\n');
  assert.equal(lines.length, 1, result.stderr);
  assert.match(lines[0], /^Orvane App konnte nicht gestartet werden: /);
});

test('the entry page forwards to the inbox, leaving no history entry behind', async () => {
  const session = await startSession(desktop);
  try {
    await waitForInbox(session);
    assert.match(await session.url(), /^orvane:\/\/app\.localhost\/orvane-voice-assistant\/index\.html$/);
    assert.equal(await session.run('return history.length'), 1);
  } finally {
    await session.close();
  }
});

test('a state the page writes survives closing and restarting the program', async () => {
  const session = await startSession(desktop);
  try {
    await waitForInbox(session);
    await session.run('document.querySelector("[data-id=c1]").click(); document.querySelector("[data-act=toggle]").click()');
    assert.equal(await session.run('return JSON.parse(localStorage.getItem("orva-states")).c1'), 'done');
  } finally {
    await session.close();
  }
  const stored = await readBack(desktop,
    'return { state: JSON.parse(localStorage.getItem("orva-states") || "{}").c1, row: document.querySelector("[data-id=c1]") }',
    (value) => value.state === 'done');
  assert.equal(stored.row, null, 'c1 left the open tab');
});

test('command-line arguments change nothing: the window opens', async () => {
  for (const args of [['--display=:999'], ['--gtk-module=x'], ['--display', ':999', '--sync', 'extra']]) {
    const program = startProgram(desktop, undefined, args);
    const id = await waitFor(() => findWindow(desktop), { what: `the window with ${args.join(' ')}` });
    assert.doesNotMatch(program.stderr(), /Gtk-Message|Failed to load module/, args.join(' '));
    closeWindow(desktop, id);
    assert.equal((await exitOf(program)).code, 0, args.join(' '));
  }
});
