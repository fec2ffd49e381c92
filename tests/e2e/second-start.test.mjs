// A second start of the program while it runs: one process per data folder,
// since two web views on one folder each keep their own copy of the stored
// states and the last one to write would win.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  startDesktop, startProgram, startSession, waitForInbox, findWindow, findDialog, closeWindow, waitFor, exitOf,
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

test('without a session bus the data folder\'s lock refuses a second start with a message; the first runs on', async () => {
  const refusal = `Orvane App konnte nicht gestartet werden: Die App läuft bereits mit dem Datenordner ${dataFolder(desktop)}; ` +
    'bitte das offene Fenster benutzen.\n';
  // The first process holds the lock whether it found a bus or not.
  for (const [first, how] of [[desktop, 'first on the bus'], [withoutBus(desktop), 'first without a bus']]) {
    const running = startProgram(first);
    const id = await waitFor(() => findWindow(desktop), { what: `the first window (${how})` });
    const refused = startProgram(withoutBus(desktop));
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
});
