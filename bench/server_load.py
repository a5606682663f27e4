#!/usr/bin/env python3
"""A crowd of paired phones on keep-alive connections against `dorvo --headless`, on loopback.

Pairs N phones one after another (each pairing renews the code the program prints), then every
phone keeps one TLS connection and sends, for a fixed time, a mix of hello, the shared places, the
first place's listing, and an offer of one small file followed by its cancel. Reports requests,
failures, p50/p99 latency, the program's resident memory before and after, and its CPU time.

Usage: server_load.py <path to the dorvo program> [phones=32] [seconds=30]
Prints figures only; nothing is asserted. The clients are Python threads: their own overhead is
part of the latency figures.
"""

import json
import os
import socket
import statistics
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from foreign_client_test import PinnedConnection, Program, parse_pairing_code, sha256_of  # noqa: E402


def closed_port():
    """A port nothing listens on, so the program's greetings to the phones fail at once."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def codes(program):
    prefix = "Pairing code: "
    return [line[len(prefix):] for line in program.out if line.startswith(prefix)]


def wait_for_code(program, count):
    deadline = time.time() + 30
    while len(codes(program)) < count:
        if time.time() > deadline:
            raise RuntimeError("the program printed no new pairing code")
        time.sleep(0.02)
    return codes(program)[count - 1]


class LoadPhone:
    def __init__(self, index, fields):
        self.index = index
        self.port, self.fingerprint = int(fields["p"]), fields["f"]
        self.id = "load-phone-%d" % index
        self.conn = PinnedConnection(self.port, self.fingerprint)
        self.headers = {}
        self.latencies, self.failures, self.sent = [], 0, 0

    def request(self, method, path, body=None, query=None):
        url = path + ("?" + urllib.parse.urlencode(query) if query else "")
        data = json.dumps(body if body is not None else {}).encode()
        headers = dict(self.headers, **{"Content-Type": "application/json"})
        started = time.perf_counter()
        try:
            self.conn.request(method, url, body=data, headers=headers)
            reply = self.conn.getresponse()
            content = reply.read()
            ok = reply.status == 200
        except Exception:  # a broken connection counts as a failure and is opened anew
            self.conn.close()
            self.conn = PinnedConnection(self.port, self.fingerprint)
            ok, content = False, b"{}"
        self.latencies.append((time.perf_counter() - started) * 1000)
        self.sent += 1
        if not ok:
            self.failures += 1
        return json.loads(content or b"{}") if ok else None

    def pair(self, token, greet_port):
        reply = self.request("POST", "/v1/pair", {
            "token": token, "id": self.id, "name": "Load %d" % self.index, "platform": "android",
            "fp": sha256_of(self.id.encode()), "port": greet_port})
        if not reply:
            raise RuntimeError("pairing of phone %d failed" % self.index)
        self.headers = {"x-dorvo-id": self.id, "x-dorvo-key": reply["secret"]}
        self.latencies, self.failures, self.sent = [], 0, 0

    def run(self, until, greet_port):
        roots = self.request("GET", "/v1/fs/roots") or {}
        first = next(iter(roots.get("roots", [])), None)
        n = 0
        while time.time() < until:
            step = n % 4
            if step == 0:
                self.request("POST", "/v1/hello", {"port": greet_port, "name": "Load %d" % self.index})
            elif step == 1:
                self.request("GET", "/v1/fs/roots")
            elif step == 2 and first:
                self.request("GET", "/v1/fs/list", query={"r": first["id"]})
            elif step == 3:
                transfer = "load-%d-%d" % (self.index, n)
                self.request("POST", "/v1/offer", {"transferId": transfer,
                                                   "files": [{"id": "0", "name": "a.txt", "size": 10}]})
                self.request("POST", "/v1/cancel", {"transferId": transfer})
            n += 1


def main():
    binary = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 32
    seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    greet_port = closed_port()
    with tempfile.TemporaryDirectory() as root:
        program = Program(binary, root)
        try:
            phones = []
            for i in range(count):
                fields = parse_pairing_code(wait_for_code(program, i + 1))
                phone = LoadPhone(i, fields)
                phone.pair(fields["t"], greet_port)
                phones.append(phone)
            time.sleep(2)
            rss_before, cpu_before = program.rss_kib(), program.cpu_seconds()
            until = time.time() + seconds
            threads = [threading.Thread(target=p.run, args=(until, greet_port)) for p in phones]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            cpu = program.cpu_seconds() - cpu_before
            time.sleep(3)
            rss_after = program.rss_kib()
            latencies = sorted(x for p in phones for x in p.latencies)
            sent = sum(p.sent for p in phones)
            failures = sum(p.failures for p in phones)
            p99 = latencies[int(0.99 * (len(latencies) - 1))] if latencies else float("nan")
            print("%d phones, %d s: %d requests (%.0f/s), %d failures" % (count, seconds, sent, sent / seconds, failures))
            print("latency p50 %.2f ms, p99 %.2f ms, max %.2f ms" % (
                statistics.median(latencies), p99, latencies[-1]))
            print("program: %.1f MiB before, %.1f MiB 3 s after; %.2f s CPU (%.0f %% of one core)" % (
                rss_before / 1024, rss_after / 1024, cpu, 100 * cpu / seconds))
            print("program alive: %s" % (program.proc.poll() is None))
        finally:
            program.kill()


if __name__ == "__main__":
    main()
