#!/usr/bin/env python3
"""Measures how `dorvo --headless` stands up to hostile or careless clients on loopback.

  memory   resident memory before and after 96 unpaired 1 MiB bodies of "[" sent to POST /v1/pair,
           96 at once, and whether the program is still alive
  scan     what a port scan does (connections closed before their TLS handshake ends, garbage,
           handshakes that stall), then how long GET /v1/info takes on a new connection
  latency  GET /v1/info on new connections (TLS handshake excluded) against requests on a kept one
  pipeline one unpaired TLS connection sends GET /v1/info back to back for 30 s and reads no reply;
           resident memory every 5 s and the requests the program took in
  offers   a paired phone offers 60 transfers of 20,000 files each, 4 at a time, while another times
           its hellos; resident memory before, at the end and after the transfers are cancelled

Usage: server_abuse.py <path to the dorvo program> [memory|scan|latency|pipeline|offers]...
Prints figures only; nothing is asserted.
"""

import os
import socket
import ssl
import statistics
import struct
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from foreign_client_test import Phone, Program, parse_pairing_code  # noqa: E402
from program_under_test import unverified_tls_context  # noqa: E402

MiB = 1 << 20


def new_connection(port, timeout=5):
    raw = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    return unverified_tls_context().wrap_socket(raw)


def info_request():
    return b"GET /v1/info HTTP/1.1\r\nHost: pc\r\n\r\n"


def read_reply(conn):
    """Reads one reply with a Content-Length; returns its status line."""
    data = b""
    while b"\r\n\r\n" not in data:
        piece = conn.recv(65536)
        if not piece:
            return data.split(b"\r\n")[0]
        data += piece
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(body) < length:
        piece = conn.recv(65536)
        if not piece:
            break
        body += piece
    return head.split(b"\r\n")[0]


def timed_info(port):
    """Milliseconds from sending GET /v1/info on a fresh connection to its whole reply; None on failure."""
    try:
        conn = new_connection(port)
        start = time.perf_counter()
        conn.sendall(info_request())
        status = read_reply(conn)
        elapsed = (time.perf_counter() - start) * 1000
        conn.close()
        return elapsed if status.startswith(b"HTTP/1.1 200") else None
    except OSError:
        return None


def memory(program, port):
    time.sleep(1)
    before = program.rss_kib()
    body = b"[" * MiB
    head = b"POST /v1/pair HTTP/1.1\r\nHost: pc\r\nContent-Length: %d\r\n\r\n" % len(body)
    statuses = []

    def send():
        try:
            conn = new_connection(port, timeout=30)
            conn.sendall(head + body)
            statuses.append(read_reply(conn).decode(errors="replace"))
            conn.close()
        except OSError as error:
            statuses.append("error: %s" % error)

    for round in (1, 2):
        statuses.clear()
        threads = [threading.Thread(target=send) for _ in range(96)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        peak = program.rss_kib()
        time.sleep(3)
        alive = program.proc.poll() is None
        after = program.rss_kib() if alive else -1
        replies = {status: statuses.count(status) for status in set(statuses)}
        print("memory, round %d: RSS before %d KiB, right after %d KiB, 3 s later %d KiB; alive: %s; replies: %s"
              % (round, before, peak, after, alive, replies))
        if not alive:
            break


def scan(program, port):
    stalled_hello = bytes.fromhex("16030102000100")
    kept = []
    for i in range(400):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
        except OSError:
            continue
        kind = i % 4
        if kind == 0:
            # Reset, as a connect scan leaves.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.close()
        elif kind == 3:
            # A whole ClientHello, then gone before the server's answer is read.
            tls = unverified_tls_context().wrap_socket(s, do_handshake_on_connect=False)
            tls.setblocking(False)
            try:
                tls.do_handshake()
            except ssl.SSLWantReadError:
                pass
            tls.close()
        elif kind == 1:
            s.sendall(b"GET /v1/info HTTP/1.1\r\n\r\n")
            kept.append(s)
        else:
            s.sendall(stalled_hello)
            kept.append(s)
    time.sleep(11)  # past the handshake time limit of the stalled ones
    tries = [timed_info(port) for _ in range(3)]
    print("scan: after 400 scan connections (100 reset at once, 100 after a ClientHello, 100 garbage, 100 stalled until the handshake limit), GET /v1/info on a new "
          "connection: %s" % ", ".join("%.1f ms" % t if t is not None else "no answer within 5 s" for t in tries))
    for s in kept:
        s.close()


def latency(program, port):
    fresh = [t for t in (timed_info(port) for _ in range(20)) if t is not None]
    conn = new_connection(port)
    kept = []
    for _ in range(20):
        start = time.perf_counter()
        conn.sendall(info_request())
        read_reply(conn)
        kept.append((time.perf_counter() - start) * 1000)
    conn.close()
    print("latency: GET /v1/info, median of 20: new connection %.2f ms (%d answered), kept connection %.2f ms"
          % (statistics.median(fresh) if fresh else float("nan"), len(fresh), statistics.median(kept)))


def pipeline(program, port, seconds=30):
    time.sleep(1)
    before = program.rss_kib()
    request = info_request()
    burst = request * 2000
    conn = new_connection(port)
    conn.setblocking(False)
    sent, samples = 0, []
    start = time.monotonic()
    next_sample = start + 5
    while time.monotonic() - start < seconds:
        try:
            sent += conn.send(burst)
        except (ssl.SSLWantWriteError, BlockingIOError):
            time.sleep(0.01)
        if time.monotonic() >= next_sample:
            samples.append(program.rss_kib())
            next_sample += 5
    after = program.rss_kib()
    print("pipeline: %d requests sent in %d s without reading; RSS before %.1f MiB, every 5 s %s, at the end "
          "%.1f MiB (+%.1f MiB)"
          % (sent // len(request), seconds, before / 1024, ", ".join("%.1f" % (kib / 1024) for kib in samples),
             after / 1024, (after - before) / 1024))
    conn.close()


def offers(program, port):
    code = parse_pairing_code(program.pairing_code())
    phone = Phone(port, code["f"])
    phone.pair(code["t"], code["i"])
    time.sleep(1)
    before = program.rss_kib()
    files = [{"id": str(i), "name": "photo %05d.jpg" % i, "size": 1000} for i in range(20000)]
    pending = list(range(60))
    hellos, statuses, lock = [], [], threading.Lock()

    def offer():
        while True:
            with lock:
                if not pending:
                    return
                n = pending.pop()
            status, _ = phone.call("POST", "/v1/offer", {"transferId": "big-%d" % n, "files": files})
            statuses.append(status)

    def greet():
        while pending or any(t.is_alive() for t in offerers):
            started = time.perf_counter()
            phone.call("POST", "/v1/hello", {"name": "Python Phone"})
            hellos.append((time.perf_counter() - started) * 1000)
            time.sleep(0.05)

    offerers = [threading.Thread(target=offer) for _ in range(4)]
    greeter = threading.Thread(target=greet)
    for t in offerers + [greeter]:
        t.start()
    for t in offerers + [greeter]:
        t.join()
    held = program.rss_kib()
    for n in range(60):
        phone.call("POST", "/v1/cancel", {"transferId": "big-%d" % n})
    time.sleep(3)
    after = program.rss_kib()
    replies = {status: statuses.count(status) for status in set(statuses)}
    print("offers: replies %s; hello median %.1f ms, max %.1f ms (%d hellos); RSS before %.1f MiB, "
          "with the transfers open %.1f MiB, 3 s after cancelling %.1f MiB"
          % (replies, statistics.median(hellos), max(hellos), len(hellos), before / 1024, held / 1024, after / 1024))
    phone.deaf.close()


def main():
    binary = sys.argv[1]
    cases = sys.argv[2:] or ["latency", "scan", "memory"]
    for case in cases:
        with tempfile.TemporaryDirectory() as root:
            program = Program(binary, root)
            try:
                port = int(parse_pairing_code(program.pairing_code())["p"])
                globals()[case](program, port)
            finally:
                program.kill()


if __name__ == "__main__":
    main()
