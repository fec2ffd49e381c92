// A data folder the program cannot use: it says so in a dialog and on
// standard error, ends with a failure status, and leaves the stored data as
// it was. Each case runs in a private mount namespace, so read-only bind
// mounts (file modes do not stop root) and a small full tmpfs stay there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, mkdirSync, chownSync, chmodSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  TEST_BINARY, startDesktop, startProgram, startSession, waitForInbox, findWindow, findDialog, closeWindow, waitFor, exitOf,
  dataFolder, readBack, inUse, snapshot,
} from './harness.mjs';

let desktop, folder, storedFile, stored;
before(async () => {
  desktop = await startDesktop();
  folder = dataFolder(desktop);
  const session = await startSession(desktop);
  try {
    await waitForInbox(session);
    await session.run('document.querySelector("[data-id=c1]").click(); document.querySelector("#detail [data-act=toggle]").click()');
  } finally {
    await session.close();
  }
  await readBack(desktop, 'return JSON.parse(localStorage.getItem("orva-states") || "{}").c1', (state) => state === 'done');
  await waitFor(() => !inUse(folder), { what: 'the web view to close its storage' });
  storedFile = join(folder, 'localstorage',
    readdirSync(join(folder, 'localstorage')).find((name) => !/-(wal|shm|journal)$/.test(name)));
  stored = snapshot(folder);
});
after(async () => { await desktop.stop(); });

const readOnly = (path) => `mount --bind "${path}" "${path}" && mount -o remount,bind,ro "${path}"`;
const line = (place, cause) =>
  `Orvane App konnte nicht gestartet werden: ${place} kann nicht benutzt werden: ${cause}. Die gespeicherten Daten bleiben unverändert.\n`;

// Each case's set-up in the namespace ($D: the data folder), and the line it ends with.
const cases = [
  { what: 'the data folder read-only', setup: () => readOnly('$D'),
    line: () => line(`Der Datenordner ${folder}`, 'das Dateisystem ist schreibgeschützt') },
  // A copy of the data on a tmpfs of 1 MiB, filled to the last byte.
  { what: 'the disk full',
    setup: () => 'cp -a "$D" "$WORK/seed" && mount -t tmpfs -o size=1m,mode=0700 tmpfs "$XDG_DATA_HOME" && '
      + 'cp -a "$WORK/seed" "$D" && { cat /dev/zero > "$XDG_DATA_HOME/fill" 2>/dev/null || true; }',
    line: () => line(`Der Datenordner ${folder}`, 'auf dem Datenträger ist zu wenig Platz frei') },
  { what: 'the storage folder not writable', setup: () => readOnly('$D/localstorage'),
    line: () => line(`Der Speicherordner ${folder}/localstorage`, 'das Dateisystem ist schreibgeschützt') },
  { what: 'the storage file not writable', setup: () => readOnly(storedFile),
    line: () => line(`Die Speicherdatei ${storedFile}`, 'das Dateisystem ist schreibgeschützt') },
];

for (const [n, c] of cases.entries()) {
  test(`${c.what}: a dialog and the same line on standard error, status 1, the stored data untouched`, async () => {
    const work = join(desktop.home, `case-${n}`);
    // The data folder is copied out after the program has ended: a tmpfs
    // goes with its namespace.
    const script = `set -eu\nmkdir -p "$WORK"\n${c.setup()}\nstatus=0\n"$PROGRAM" || status=$?\n`
      + 'cp -a "$D" "$WORK/after"\nexit $status\n';
    const confined = { ...desktop, env: { ...desktop.env, D: folder, WORK: work, PROGRAM: TEST_BINARY } };
    const namespace = process.getuid() === 0 ? ['-m'] : ['-rm'];
    const program = startProgram(confined, 'unshare', [...namespace, 'sh', '-c', script]);
    try {
      await waitFor(() => program.stderr().includes('\n'), { what: 'the message' });
      assert.equal(program.stderr(), c.line());
      closeWindow(desktop, await waitFor(() => findDialog(desktop), { what: 'the dialog' }));
      const { code, signal, stderr } = await exitOf(program);
      assert.deepEqual({ code, signal, stderr }, { code: 1, signal: null, stderr: c.line() });
    } finally {
      program.child.kill();
    }
    assert.deepEqual(snapshot(join(work, 'after')), stored);
  });
}

// Root in a user namespace of its own cannot change the mode of a folder that
// another user owns, and writes into it as anyone may.
test('a writable data folder whose mode cannot be tightened is used as it is', {
  skip: process.getuid() !== 0 && 'needs root to give the folder to another user',
}, async () => {
  const elsewhere = { ...desktop, env: { ...desktop.env, XDG_DATA_HOME: join(desktop.home, 'data-of-another') } };
  const owned = dataFolder(elsewhere);
  mkdirSync(owned, { recursive: true });
  chownSync(owned, 65534, 65534);
  chmodSync(owned, 0o777);
  const program = startProgram(elsewhere, 'unshare', ['-rm', TEST_BINARY]);
  try {
    const id = await waitFor(() => findWindow(desktop), { what: 'the window' });
    assert.equal(program.stderr(), '');
    closeWindow(desktop, id);
    assert.equal((await exitOf(program)).code, 0);
  } finally {
    program.child.kill();
  }
  assert.equal(statSync(owned).mode & 0o777, 0o777, 'the mode stayed as it was');
});
