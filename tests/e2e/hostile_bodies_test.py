#!/usr/bin/env python3
"""Hostile requests against `dorvo --headless`: every one is refused with a 4xx, the program stays
up, the paired phone keeps working, and the program's memory comes back to where it was.

  - 200,000 "[" (inside the size cap) to every route that reads a JSON body, paired and not;
  - thousands of headers, and one header line of 16 KiB;
  - names and paths that are not UTF-8.

Usage: hostile_bodies_test.py <path to the dorvo program>
"""
import os
import socket
import ssl
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from foreign_client_test import Phone, parse_pairing_code  # noqa: E402
from program_under_test import (Program, check, kill_and_show_log, test_main,  # noqa: E402
                                unverified_tls_context)

JSON_ROUTES = ["/v1/pair", "/v1/hello", "/v1/offer", "/v1/done", "/v1/cancel", "/v1/fs/pull", "/v1/fs/rename",
               "/v1/fs/mkdir", "/v1/fs/move", "/v1/fs/copy", "/v1/fs/delete"]
DEEP = b"[" * 200_000
# What the memory may stay above its level before the attack, once the program had 3 s to settle.
MEMORY_SLACK_KIB = 24 * 1024


def raw_exchange(port, request):
    """Sends raw bytes over TLS and returns the status of the reply (0 when the connection ended without one)."""
    with socket.create_connection(("127.0.0.1", port), timeout=30) as plain:
        with unverified_tls_context().wrap_socket(plain) as conn:
            try:
                conn.sendall(request)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass  # the program may answer and close before the whole request went out
            reply = b""
            try:
                while b"\r\n" not in reply:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    reply += chunk
            except (ConnectionResetError, ssl.SSLError):
                pass
    first = reply.split(b"\r\n", 1)[0].split()
    return int(first[1]) if len(first) >= 2 and first[1].isdigit() else 0


def post(path, body, headers=b""):
    return (b"POST " + path + b" HTTP/1.1\r\nHost: pc\r\nContent-Type: application/json\r\n" + headers
            + b"Content-Length: %d\r\n\r\n" % len(body) + body)


def expect_refused(what, status):
    check(400 <= status < 500, "%s: answered %d, not a 4xx" % (what, status))


def run(binary, root):
    program = Program(binary, root)
    try:
        code = parse_pairing_code(program.pairing_code())
        port = int(code["p"])
        phone = Phone(port, code["f"])
        phone.pair(code["t"], code["i"])
        auth = b"".join(b"%s: %s\r\n" % (k.encode(), v.encode()) for k, v in phone.auth.items())
        time.sleep(1)
        before = program.rss_kib()

        for route in JSON_ROUTES:
            for label, headers in (("paired", auth), ("unpaired", b"")):
                expect_refused("%s %s deep" % (label, route), raw_exchange(port, post(route.encode(), DEEP, headers)))

        many = b"".join(b"X-Filler-%d: %d\r\n" % (i, i) for i in range(5000))
        expect_refused("5000 headers", raw_exchange(port, post(b"/v1/hello", b"{}", auth + many)))
        long_line = b"X-Long: " + b"a" * 16 * 1024 + b"\r\n"
        expect_refused("a 16 KiB header line", raw_exchange(port, post(b"/v1/hello", b"{}", auth + long_line)))

        bad_name = b'{"transferId": "t1", "files": [{"id": "0", "name": "caf\xe9\xff.txt", "size": 1}]}'
        expect_refused("an offered name that is not UTF-8", raw_exchange(port, post(b"/v1/offer", bad_name, auth)))
        bad_rename = b'{"r": "downloads", "p": "a.txt", "name": "\xc3\x28"}'
        expect_refused("a new name that is not UTF-8", raw_exchange(port, post(b"/v1/fs/rename", bad_rename, auth)))
        bad_path = b"GET /v1/fs/list?r=downloads&p=%FF%FE%2F.. HTTP/1.1\r\nHost: pc\r\n" + auth + b"\r\n"
        expect_refused("a listed path that is not UTF-8", raw_exchange(port, bad_path))

        status, reply = phone.call("POST", "/v1/hello", {"name": "Python Phone"})
        check(status == 200, "the paired phone's hello after the attack: %d %s" % (status, reply))
        time.sleep(3)
        after = program.rss_kib()
        check(after <= before + MEMORY_SLACK_KIB,
              "memory %d KiB before, %d KiB 3 s after the attack" % (before, after))
        check(program.proc.poll() is None, "the program ended")
        phone.deaf.close()
        program.terminate()
        print("hostile bodies: all refused; memory %.1f MiB before, %.1f MiB after" % (before / 1024, after / 1024))
    except BaseException:
        kill_and_show_log(program)
        raise


if __name__ == "__main__":
    test_main("hostile_bodies_test.py", run)
