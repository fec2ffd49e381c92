#!/usr/bin/python3
"""Loopback HTTP and HTTPS server for the relay exchange tests.

Answers crafted bytes chosen by the request path and can echo back the exact
request bytes it received. Prints one JSON line with its ports and the test CA,
then serves until stdin closes. Test certificates are made fresh in the folder
given as the first argument; nothing secret is ever committed.
"""
import functools
import gzip
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
from urllib.parse import parse_qs, urlsplit

OPENSSL = "/usr/bin/openssl" if os.path.exists("/usr/bin/openssl") else "openssl"


def make_certs(folder):
    def run(*args):
        subprocess.run([OPENSSL, *args], check=True, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
        "-subj", "/CN=Relay Test CA", "-keyout", "ca.key", "-out", "ca.pem")
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
        "-keyout", "server.key", "-out", "server.csr")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-days", "2", "-extfile", "ext.cnf", "-out", "server.pem")
    return os.path.join(folder, "ca.pem")


@functools.lru_cache(maxsize=2)
def pattern(n):
    # Bytes whose value depends on their position, so a cut or a shift shows.
    block = bytes(i % 251 for i in range(251))
    return (block * (n // 251 + 1))[:n]


def response(status, headers=(), body=b"", reason="X"):
    head = "HTTP/1.1 %d %s\r\n" % (status, reason)
    head = head.encode() + b"".join(h if isinstance(h, bytes) else h.encode() + b"\r\n" for h in headers)
    return head + b"\r\n" + body


def with_length(status, headers, body):
    return response(status, list(headers) + ["Content-Length: %d" % len(body)], body)


def read_request(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        fields.setdefault(name.strip().lower(), value.strip())
    body = rest
    if b"content-length" in fields:
        need = int(fields[b"content-length"])
        while len(body) < need:
            chunk = sock.recv(65536)
            if not chunk:
                break
            body += chunk
    elif fields.get(b"transfer-encoding", b"").lower().endswith(b"chunked"):
        while not body.endswith(b"0\r\n\r\n"):
            chunk = sock.recv(65536)
            if not chunk:
                break
            body += chunk
    method, target = lines[0].split(b" ")[0:2]
    return method.decode(), target.decode("latin-1"), head + b"\r\n\r\n" + body


GATES = {}
GATES_LOCK = threading.Lock()


def gate(name):
    with GATES_LOCK:
        return GATES.setdefault(name, threading.Event())


def answer(method, target, raw, port):
    url = urlsplit(target)
    query = {k: v[0] for k, v in parse_qs(url.query).items()}
    parts = url.path.strip("/").split("/")
    kind = parts[0]
    arg = parts[1] if len(parts) > 1 else ""
    if kind == "echo":
        return with_length(200, ["Content-Type: application/octet-stream"], raw)
    if kind == "status":
        headers = []
        if "location" in query:
            headers.append("Location: " + query["location"])
        body = query.get("body", "").encode()
        if int(arg) in (204, 304):
            return response(int(arg), headers)
        return with_length(int(arg), headers, body)
    if kind == "hop":
        left = int(arg)
        if left == 0:
            return with_length(200, [], b"arrived")
        return with_length(302, ["Location: /hop/%d" % (left - 1)], b"")
    if kind == "gzip":
        size = int(query.get("size", "0"))
        plain = pattern(size) if size else b"hello gzip"
        coding = query.get("coding", "gzip")
        return with_length(200, ["Content-Encoding: " + coding, "X-Kept: yes"], gzip.compress(plain, 1))
    if kind == "coded":
        return with_length(200, ["Content-Encoding: br"], b"\x0b\x02\x80hello\x03")
    if kind == "fields":
        # `arg` fields in all, Content-Length included.
        value = "v" * int(query.get("width", "1"))
        return with_length(200, ["X-F%d: %s" % (i, value) for i in range(int(arg) - 1)], b"ok")
    if kind == "longline":
        # The whole line, its CRLF included, is exactly `arg` bytes long.
        prefix = b"X-Long: "
        line = prefix + b"a" * (int(arg) - len(prefix) - 2) + b"\r\n"
        return with_length(200, [line], b"ok")
    if kind == "longstatus":
        # A status line of exactly `arg` bytes, its CRLF included.
        head = b"HTTP/1.1 200 "
        line = head + b"x" * (int(arg) - len(head) - 2) + b"\r\n"
        return line + b"Content-Length: 2\r\n\r\nok"
    if kind == "nulheader":
        return with_length(200, [b"X-Nul: a\x00b\r\n", "X-Ok: fine"], b"ok")
    if kind == "size":
        n = int(arg)
        if method.upper() == "HEAD":
            return response(200, ["Content-Length: %d" % n])
        return with_length(200, [], pattern(n))
    if kind == "chunked":
        # The body of /size/<arg> without a length: in chunks of 64 KiB.
        body = pattern(int(arg))
        step = 65536
        chunks = [b"%x\r\n%s\r\n" % (len(body[i:i + step]), body[i:i + step]) for i in range(0, len(body), step)]
        return response(200, ["Transfer-Encoding: chunked"], b"".join(chunks) + b"0\r\n\r\n")
    if kind == "cookies":
        return with_length(200, ["Set-Cookie: a=1", "Set-Cookie: b=2", "X-Spaced:   padded  "], b"")
    if kind == "nonascii":
        return with_length(200, [b"X-Name: M\xc3\xbcller\r\n", b"X-Latin: caf\xe9\r\n",
                                 "X-Ok: fine", b"X-Dup: first \xff\r\n", "X-Dup: second"], b"")
    if kind == "brokenchunk":
        return response(200, ["Transfer-Encoding: chunked"], b"5\r\nhello\r\nzz\r\nbroken")
    if kind == "shortbody":
        return response(200, ["Content-Length: 100"], b"only part")
    if kind == "badgzip":
        return with_length(200, ["Content-Encoding: gzip"], b"\x1f\x8b\x08\x00garbage-not-deflate")
    if kind == "held":
        # Answers once /release/<arg> has been asked for; a test that never
        # releases it gets a 504 after 30 s instead of a hang.
        released = gate(arg).wait(30)
        with GATES_LOCK:
            GATES.pop(arg, None)
        return with_length(200 if released else 504, [], b"held " + arg.encode())
    if kind == "release":
        gate(arg).set()
        return with_length(200, [], b"released " + arg.encode())
    if kind == "empty":
        return response(200, [], b"")  # no length: the body ends with the connection
    return with_length(404, [], b"no such route")


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            request = read_request(self.request)
            if request is None:
                return
            method, target, raw = request
            if target.startswith("/silent") or target.startswith("/stallbody"):
                # Accepts, then falls silent (after part of a body) until the
                # client gives up and closes.
                if target.startswith("/stallbody"):
                    self.request.sendall(response(200, ["Content-Length: 100"], b"part"))
                while self.request.recv(4096):
                    pass
                return
            self.request.sendall(answer(method, target, raw, self.server.server_address[1]))
            try:
                self.request.shutdown(socket.SHUT_WR)
            except OSError:
                pass
        except (OSError, ssl.SSLError):
            pass  # the client may stop reading, for instance at its body limit


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class TlsServer(Server):
    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def get_request(self):
        sock, address = self.socket.accept()
        # The handshake happens in the handler's thread, on its first read.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        pass  # a client that rejects our certificate is one of the tested cases


def main():
    folder = sys.argv[1]
    ca = make_certs(folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    plain = Server(("127.0.0.1", 0), Handler)
    secure = TlsServer(("127.0.0.1", 0), Handler, context)
    plain.handle_error = lambda *a: None
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"http": plain.server_address[1], "https": secure.server_address[1], "ca": ca}),
          flush=True)
    sys.stdin.read()  # ends when the test process closes the pipe or exits


if __name__ == "__main__":
    main()
