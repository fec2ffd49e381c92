"""Start-up benchmark driver: see run.sh for what is measured and how.

Starts its own Xvfb display with openbox, a loopback stand-in for the calls
service and a loopback server for the reference's copy of the page, then
starts each program several times in turn and prints the figures.
"""
import argparse
import http.server
import json
import os
import shutil
import signal
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

KEY = 'bench-key'


# ---- loopback servers ----------------------------------------------------------

class Arrivals:
    """What the calls stand-in saw during the current start."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.first = None        # monotonic time of the run's first request
            self.first_line = ''
            self.answered = threading.Event()
            self.seen = threading.Event()

    def note(self, line):
        t = time.monotonic()
        with self.lock:
            if self.first is None:
                self.first = t
                self.first_line = line
                self.seen.set()


ARRIVALS = Arrivals()

CALLS = [
    {'id': 'b1', 'start': 0, 'name': 'Jorinde Plaggemeier', 'firma': 'Plaggemeier Holzbau', 'nummer': '0441 0190001',
     'anliegen': 'Bittet um ein Angebot f\u00fcr einen Imagefilm.', 'rueckruf': 'Montag, vormittags', 'prio': 'urgent',
     'tr': [['ai', 'Wie ist Ihr Name, bitte?'], ['c', 'Jorinde Plaggemeier.']]},
    {'id': 'b2', 'start': 0, 'name': 'Hauke Ostendorp', 'firma': '', 'nummer': '0157 0190002',
     'anliegen': 'Fragt nach einem Termin f\u00fcr Hochzeitsaufnahmen.', 'rueckruf': 'Heute nach 17 Uhr', 'prio': 'normal',
     'tr': [['c', 'Wir heiraten im Mai.'], ['ai', 'Ich gebe das weiter.']]},
    {'id': 'b3', 'start': 0, 'name': 'Gesa Tiarks', 'firma': 'Tiarks & Partner', 'nummer': '0176 0190003',
     'anliegen': 'R\u00fcckfrage zur Rechnung.', 'rueckruf': 'Jederzeit', 'prio': 'normal',
     'tr': [['c', 'Eine Frage zur Rechnung.']]},
]


class CallsService(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def cors(self):
        self.send_header('Access-Control-Allow-Origin', self.headers.get('Origin') or '*')
        self.send_header('Access-Control-Allow-Methods', 'POST, OPTIONS')
        self.send_header('Access-Control-Allow-Headers', 'content-type')
        self.send_header('Vary', 'Origin')

    def do_OPTIONS(self):
        ARRIVALS.note('OPTIONS ' + self.path)
        self.send_response(204)
        self.cors()
        self.send_header('Content-Length', '0')
        self.end_headers()

    def do_POST(self):
        ARRIVALS.note('POST ' + self.path)
        length = int(self.headers.get('Content-Length') or 0)
        self.rfile.read(length)
        now_ms = int(time.time() * 1000)
        calls = [dict(c, start=now_ms - (i + 1) * 3600000) for i, c in enumerate(CALLS)]
        body = json.dumps({'ok': True, 'calls': calls}).encode()
        self.send_response(200)
        self.cors()
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        ARRIVALS.answered.set()

    def do_GET(self):
        ARRIVALS.note('GET ' + self.path)
        self.send_response(404)
        self.send_header('Content-Length', '0')
        self.end_headers()


def page_handler(folder):
    class Page(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **kw):
            super().__init__(*a, directory=folder, **kw)

        def log_message(self, *args):
            pass

        def end_headers(self):
            # Every start fetches the page afresh, as the program reads it from its bundle.
            self.send_header('Cache-Control', 'no-store')
            super().end_headers()
    return Page


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(port, handler):
    server = Server(('127.0.0.1', port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---- display -------------------------------------------------------------------

def start_display(log):
    for n in range(91, 140):
        if os.path.exists(f'/tmp/.X{n}-lock') or os.path.exists(f'/tmp/.X11-unix/X{n}'):
            continue
        xvfb = subprocess.Popen(['Xvfb', f':{n}', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
                                stdout=log, stderr=log)
        for _ in range(100):
            if os.path.exists(f'/tmp/.X11-unix/X{n}'):
                return f':{n}', xvfb
            if xvfb.poll() is not None:
                break
            time.sleep(0.05)
        stop_tree(xvfb)
    sys.exit('no free display for Xvfb')


# ---- processes and memory -------------------------------------------------------

def children_map():
    kids = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(')') + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(entry))
    return kids


def tree(pid):
    kids = children_map()
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def alive(pid):
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().split(') ')[-1][0] != 'Z'
    except OSError:
        return False


def stop_tree(proc, grace=5.0):
    pids = tree(proc.pid)
    try:
        proc.send_signal(signal.SIGTERM)
    except ProcessLookupError:
        pass
    end = time.monotonic() + grace
    while time.monotonic() < end:
        proc.poll()
        if not any(alive(p) for p in pids):
            break
        time.sleep(0.05)
    for p in pids:
        if alive(p):
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
    proc.wait()


TICK = os.sysconf('SC_CLK_TCK')


def cpu_ms(pid):
    """User plus system CPU time so far of the process and its descendants, in ms."""
    total = 0
    for p in tree(pid):
        try:
            with open(f'/proc/{p}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total * 1000.0 / TICK


def foreign_webkit(own):
    """WebKit processes of other programs alive now: they share library pages and so lower PSS."""
    n = 0
    for entry in os.listdir('/proc'):
        if entry.isdigit() and int(entry) not in own:
            try:
                with open(f'/proc/{entry}/comm') as f:
                    if f.read().startswith('WebKit'):
                        n += 1
            except OSError:
                pass
    return n


def memory(pid):
    """RSS and PSS in KiB of the process and all its descendants, with a per-name breakdown."""
    total = {'rss': 0, 'pss': 0}
    parts = {}
    for p in tree(pid):
        try:
            with open(f'/proc/{p}/comm') as f:
                name = f.read().strip()
            with open(f'/proc/{p}/smaps_rollup') as f:
                text = f.read()
        except OSError:
            continue
        vals = {}
        for line in text.splitlines():
            k, _, rest = line.partition(':')
            if k in ('Rss', 'Pss'):
                vals[k.lower()] = int(rest.split()[0])
        if not vals:
            continue  # a kernel-less zombie or gone
        part = parts.setdefault(name, {'rss': 0, 'pss': 0, 'n': 0})
        part['n'] += 1
        for k in ('rss', 'pss'):
            part[k] += vals.get(k, 0)
            total[k] += vals.get(k, 0)
    return total, parts


# ---- one program ---------------------------------------------------------------

class Subject:
    def __init__(self, name, argv, root, display):
        self.name = name
        self.argv = argv
        self.root = root
        self.times = []
        self.cpus = []
        self.mems = []
        self.parts = []
        for sub in ('home', 'data', 'cache', 'config', 'runtime'):
            os.makedirs(os.path.join(root, sub), mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(('XDG_', 'DBUS_', 'WAYLAND_', 'GDK_', 'GTK_', 'WEBKIT_'))}
        env.update(DISPLAY=display, HOME=f'{root}/home', XDG_DATA_HOME=f'{root}/data',
                   XDG_CACHE_HOME=f'{root}/cache', XDG_CONFIG_HOME=f'{root}/config',
                   XDG_RUNTIME_DIR=f'{root}/runtime')
        self.env = env

    def run(self, settle, log, record):
        ARRIVALS.reset()
        t0 = time.monotonic()
        proc = subprocess.Popen(self.argv, env=self.env, stdout=log, stderr=log)
        try:
            if not ARRIVALS.seen.wait(30):
                raise RuntimeError(f'{self.name}: the page sent no request within 30 s')
            elapsed = ARRIVALS.first - t0
            cpu = cpu_ms(proc.pid)
            if not ARRIVALS.answered.wait(15):
                raise RuntimeError(f'{self.name}: the page did not post its calls request')
            time.sleep(settle)
            if proc.poll() is not None:
                raise RuntimeError(f'{self.name}: the program ended early ({proc.returncode})')
            total, parts = memory(proc.pid)
            total['others'] = foreign_webkit(set(tree(proc.pid)))
        finally:
            stop_tree(proc)
        if record:
            self.times.append(elapsed * 1000)
            self.cpus.append(cpu)
            self.mems.append(total)
            self.parts.append(parts)
        return elapsed, cpu, total, ARRIVALS.first_line


def seed(seed_bin, subject, identifier, log):
    data = os.path.join(subject.env['XDG_DATA_HOME'], identifier)
    cache = os.path.join(subject.env['XDG_CACHE_HOME'], identifier)
    for d in (data, cache):
        os.makedirs(d, mode=0o700, exist_ok=True)
    proc = subprocess.Popen([seed_bin, data, cache, KEY], env=subject.env, stdout=log, stderr=log)
    try:
        rc = proc.wait(40)
    finally:
        stop_tree(proc)
    if rc != 0:
        raise RuntimeError('storing the access key in the program\'s data folder failed')


def mib(kib):
    return kib / 1024.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--program', required=True)
    ap.add_argument('--reference', required=True)
    ap.add_argument('--seed', required=True)
    ap.add_argument('--web', required=True, help='staged web folder the reference loads its page from')
    ap.add_argument('--identifier', required=True)
    ap.add_argument('--api-port', type=int, required=True)
    ap.add_argument('--page-port', type=int, required=True)
    ap.add_argument('--runs', type=int, default=9)
    ap.add_argument('--settle', type=float, default=3.0)
    ap.add_argument('--log', required=True)
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix='orvane-startup-')
    log = open(args.log, 'w')
    serve(args.api_port, CallsService)
    serve(args.page_port, page_handler(args.web))
    display, xvfb = start_display(log)
    wm_home = os.path.join(work, 'wm')
    os.makedirs(wm_home)
    wm = subprocess.Popen(['openbox'], env=dict(os.environ, DISPLAY=display, HOME=wm_home,
                                                XDG_CONFIG_HOME=wm_home, XDG_CACHE_HOME=wm_home),
                          stdout=log, stderr=log)
    time.sleep(1.0)
    try:
        ours = Subject('ours', [args.program], os.path.join(work, 'ours'), display)
        ref = Subject('reference',
                      [args.reference, f'http://127.0.0.1:{args.page_port}/orvane-voice-assistant/index.html'],
                      os.path.join(work, 'reference'), display)
        seed(args.seed, ours, args.identifier, log)
        print(f'display {display}; {args.runs} timed runs each after one untimed run, alternating order', flush=True)
        # One untimed start each: file caches, font caches, the seeded key checked.
        for s in (ours, ref):
            _, _, _, line = s.run(args.settle, log, record=False)
            print(f'  warm-up {s.name}: first request "{line}"', flush=True)
        for i in range(args.runs):
            order = (ours, ref) if i % 2 == 0 else (ref, ours)
            for s in order:
                elapsed, cpu, total, _ = s.run(args.settle, log, record=True)
                print(f'  run {i + 1} {s.name:9s}: {elapsed * 1000:7.1f} ms (CPU {cpu:5.0f} ms)  '
                      f'RSS {mib(total["rss"]):6.1f} MiB  PSS {mib(total["pss"]):6.1f} MiB  '
                      f'[{total["others"]} foreign WebKit processes]', flush=True)
    finally:
        stop_tree(wm)
        stop_tree(xvfb)
        log.close()
        shutil.rmtree(work, ignore_errors=True)

    def med(s, f):
        return statistics.median(f(x) for x in s)

    rows = [
        ('exec -> first script (ms)', med(ours.times, float), med(ref.times, float), 1.10),
        ('  fastest run (ms)', min(ours.times), min(ref.times), None),
        ('CPU until then, all procs (ms)', med(ours.cpus, float), med(ref.cpus, float), None),
        ('summed RSS (MiB)', med(ours.mems, lambda m: mib(m['rss'])), med(ref.mems, lambda m: mib(m['rss'])), None),
        ('summed PSS (MiB)', med(ours.mems, lambda m: mib(m['pss'])), med(ref.mems, lambda m: mib(m['pss'])), 0.75),
    ]
    print()
    print(f'medians of {args.runs} runs{" " * 9}{"ours":>9s} {"reference":>10s} {"ratio":>7s}  target')
    verdicts = []
    for label, a, b, target in rows:
        ratio = a / b
        if target is None:
            tail = '   -'
        else:
            ok = ratio <= target
            verdicts.append(ok)
            tail = f'<= {target:.2f}x  {"met" if ok else "NOT met"}'
        print(f'{label:32s} {a:9.1f} {b:10.1f} {ratio:6.2f}x  {tail}')
    print()
    print('per process, median run (RSS / PSS MiB):')
    for s in (ours, ref):
        k = sorted(range(len(s.mems)), key=lambda i: s.mems[i]['pss'])[len(s.mems) // 2]
        parts = ', '.join(f'{n}{"x%d" % p["n"] if p["n"] > 1 else ""} {mib(p["rss"]):.0f}/{mib(p["pss"]):.0f}'
                          for n, p in sorted(s.parts[k].items(), key=lambda kv: -kv[1]['pss']))
        print(f'  {s.name:9s}: {parts}')
    print('Times are wall-clock on a shared machine: read them with the load of other work in mind;')
    print('the CPU figure (user+system of every process until the request) does not depend on it.')
    print(f'time runs ours: {" ".join("%.0f" % t for t in ours.times)}')
    print(f'time runs ref:  {" ".join("%.0f" % t for t in ref.times)}')
    return 0 if all(verdicts) else 1


if __name__ == '__main__':
    sys.exit(main())
