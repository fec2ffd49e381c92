// A second start of the program while it runs: one process per data folder,
// since two web views on one folder each keep their own copy of the stored
// states and the last one to write would win.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync, chownSync, chmodSync, mkdirSync, rmSync, symlinkSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import {
  TEST_BINARY, startDesktop, startProgram, startSession, waitForInbox, findWindow, findDialog, closeWindow, waitFor, exitOf,
  withoutBus, dataFolder, readBack,
} from './harness.mjs';

let desktop;
before(async () => { desktop = await startDesktop(); });
after(async () => { await desktop.stop(); });

// Selects a call and presses one of its card's buttons; gives the state the page now holds.
const act = (session, id, button) => session.run(
  `document.querySelector('[data-id=${id}]').click();
   document.querySelector('#detail [data-act=${button}]').click();
   return JSON.parse(localStorage.getItem('orva-states'))[${JSON.stringify(id)}];`);

test('a second start brings the running window to the front and ends with status 0; every change is kept', async () => {
  const session = await startSession(desktop);
  let second;
  try {
    await waitForInbox(session);
    assert.equal(await act(session, 'c2', 'trash'), 'trash');
    const id = await waitFor(() => findWindow(desktop), { what: 'the window' });
    execFileSync('xdotool', ['windowminimize', '--sync', id], { env: desktop.env });
    assert.equal(findWindow(desktop), null, 'minimized, the window is out of sight');

    second = startProgram(desktop);
    const { code, signal, stderr } = await exitOf(second);
    assert.deepEqual({ code, signal, stderr }, { code: 0, signal: null, stderr: '' });
    await waitFor(() => findWindow(desktop) === id, { what: 'the first window in sight again' });

    assert.equal(await act(session, 'c3', 'toggle'), 'done');
  } finally {
    second?.child.kill();
    await session.close();
  }
  const states = await readBack(desktop, 'return JSON.parse(localStorage.getItem("orva-states") || "{}")',
    (value) => value.c3 === 'done');
  assert.equal(states.c2, 'trash');
  assert.equal(states.c3, 'done');
});

// The data folder's lock is the folder's own: nothing an earlier start or
// another user left in it keeps the lock from being taken.
const leftovers = {
  'an unwritable lock file of another user': (lock) => {
    writeFileSync(lock, '');
    if (process.getuid() === 0) chownSync(lock, 65534, 65534);
    chmodSync(lock, 0o400);
  },
  'a folder where the lock file was': (lock) => mkdirSync(lock),
};

// Root may write any file, but not one of a user that its own user namespace does not know.
const asUser = (desktop) =>
  (process.getuid() === 0 ? startProgram(desktop, 'unshare', ['-r', TEST_BINARY]) : startProgram(desktop));

test('without a session bus the data folder\'s lock refuses a second start with a message; the first runs on', async () => {
  const refusal = `Orvane App konnte nicht gestartet werden: Die App läuft bereits mit dem Datenordner ${dataFolder(desktop)}; ` +
    'bitte das offene Fenster benutzen.\n';
  const lock = join(dataFolder(desktop), 'instance.lock');
  // The first process holds the lock whether it found a bus or not.
  const cases = [
    { how: 'first on the bus', first: desktop },
    { how: 'first without a bus', first: withoutBus(desktop) },
    ...Object.entries(leftovers).map(([how, leave]) => ({ how, leave, first: withoutBus(desktop) })),
  ];
  for (const { how, first, leave } of cases) {
    rmSync(lock, { recursive: true, force: true });
    leave?.(lock);
    const running = asUser(first);
    const id = await waitFor(() => findWindow(desktop, running.child.pid),
      { what: `the first window (${how})` }).catch((e) => { running.child.kill(); throw e; });
    const refused = asUser(withoutBus(desktop));
    try {
      await waitFor(() => refused.stderr().includes('\n'), { what: `the refusal (${how})` });
      assert.equal(refused.stderr(), refusal, how);
      closeWindow(desktop, await waitFor(() => findDialog(desktop), { what: `the dialog (${how})` }));
      const { code, signal } = await exitOf(refused);
      assert.deepEqual({ code, signal }, { code: 1, signal: null }, how);
    } finally {
      refused.child.kill();
    }
    assert.equal(findWindow(desktop), id, `the first window stays (${how})`);
    closeWindow(desktop, id);
    assert.equal((await exitOf(running)).code, 0, how);
  }
  rmSync(lock, { recursive: true, force: true });
});

// A data folder behind a link to nothing (a drive that is not mounted): each
// start says so, none hands over to the one whose dialog is still open, and
// the first start after the repair shows the inbox.
test('a failing start gives up its claim before it says why: the next start runs its own checks', async () => {
  const home = join(desktop.home, 'linked');
  const linked = { ...desktop, env: { ...desktop.env, XDG_DATA_HOME: home } };
  const drive = join(desktop.home, 'drive');
  const target = join(drive, 'orvane');
  mkdirSync(home, { recursive: true });
  symlinkSync(target, dataFolder(linked));
  const line = `Orvane App konnte nicht gestartet werden: Der Datenordner ${dataFolder(linked)} kann nicht benutzt werden: ` +
    `die Verknüpfung ${dataFolder(linked)} zeigt auf ${target}, und dieses Ziel fehlt (etwa ein Laufwerk, das nicht ` +
    'eingehängt ist). Die gespeicherten Daten bleiben unverändert.\n';
  const failed = [];
  let repaired;
  try {
    for (const n of [1, 2]) {
      const program = startProgram(linked);
      failed.push(program);
      await waitFor(() => program.stderr().includes('\n'), { what: `start ${n}'s message` });
      assert.equal(program.stderr(), line, `start ${n}`);
      await waitFor(() => findDialog(desktop, program.child.pid), { what: `start ${n}'s dialog` });
    }
    assert.equal(existsSync(drive), false, 'nothing is made where the link points');

    mkdirSync(target, { recursive: true });
    repaired = startProgram(linked);
    const id = await waitFor(() => findWindow(desktop, repaired.child.pid), { what: 'the inbox after the repair' });
    closeWindow(desktop, id);
    assert.deepEqual(await exitOf(repaired), { code: 0, signal: null, stderr: '' });
    for (const program of failed) {
      closeWindow(desktop, findDialog(desktop, program.child.pid));
      assert.deepEqual(await exitOf(program), { code: 1, signal: null, stderr: line });
    }
  } finally {
    for (const program of [...failed, repaired]) program?.child.kill();
  }
});

test('a second start behind a copy that does not answer tells the user within moments, then the first runs on', async () => {
  const running = startProgram(desktop);
  let second;
  try {
    const id = await waitFor(() => findWindow(desktop, running.child.pid), { what: 'the first window' });
    process.kill(running.child.pid, 'SIGSTOP');
    const started = Date.now();
    second = startProgram(desktop);
    // The hand-over waits at most eight seconds; D-Bus's own default was 25.
    await waitFor(() => second.stderr().includes('\n'), { what: 'the message', timeout: 25000 });
    const waited = (Date.now() - started) / 1000;
    assert.ok(waited < 12, `told after ${waited} s`);
    assert.equal(second.stderr(), `Orvane App konnte nicht gestartet werden: Die App läuft bereits mit dem Datenordner ` +
      `${dataFolder(desktop)}, reagiert aber nicht; bitte warten, bis das offene Fenster wieder reagiert, oder die App beenden.\n`);
    closeWindow(desktop, await waitFor(() => findDialog(desktop, second.child.pid), { what: 'the dialog' }));
    assert.equal((await exitOf(second)).code, 1);

    process.kill(running.child.pid, 'SIGCONT');
    assert.equal(findWindow(desktop, running.child.pid), id);
    closeWindow(desktop, id);
    assert.deepEqual(await exitOf(running), { code: 0, signal: null, stderr: '' });
  } finally {
    if (running.child.exitCode === null) process.kill(running.child.pid, 'SIGCONT');
    running.child.kill();
    second?.child.kill();
  }
});

// The closing copy gives up its name at once and its lock as it ends: a
// start made right after the close shows the inbox of its own.
test('a start right after the window has closed shows the inbox', async () => {
  const first = startProgram(desktop);
  let next;
  try {
    closeWindow(desktop, await waitFor(() => findWindow(desktop, first.child.pid), { what: 'the first window' }));
    next = startProgram(desktop);
    assert.equal((await exitOf(first)).code, 0);
    const id = await waitFor(() => findWindow(desktop, next.child.pid), { what: 'the next window' });
    closeWindow(desktop, id);
    assert.deepEqual(await exitOf(next), { code: 0, signal: null, stderr: '' });
  } finally {
    first.child.kill();
    next?.child.kill();
  }
});
