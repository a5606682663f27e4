#!/usr/bin/env python3
"""A stranger that pipelines requests and never reads a reply is held back, not buffered for.

One TLS connection sends GET /v1/info and unpaired POST /v1/hello requests back to back without
reading anything. The program must stop reading from it once a little of its replies wait unsent,
so the sender's socket fills and blocks, the program's memory stays where it was, another client
is still answered at once, and the idle time-out closes the connection that reads nothing.

Usage: unread_replies_test.py <path to the dorvo program>
"""
import os
import socket
import ssl
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from foreign_client_test import parse_pairing_code  # noqa: E402
from program_under_test import (Program, check, kill_and_show_log, test_main,  # noqa: E402
                                unverified_tls_context)

REQUESTS = (b"GET /v1/info HTTP/1.1\r\nHost: pc\r\n\r\n"
            + b"POST /v1/hello HTTP/1.1\r\nHost: pc\r\nContent-Length: 2\r\n\r\n{}") * 1000
# How long sending must stay blocked to count as held back, and how long the attempt may last.
STALL_SECONDS, ATTEMPT_SECONDS = 3, 25
# What the program may read of the requests: its socket's and its own read-ahead buffers, the
# replies it may queue, and the kernel's buffers on both sides. A program that reads everything
# takes tens of MiB in the attempt's time.
MAX_ACCEPTED = 12 << 20
MEMORY_SLACK_KIB = 32 * 1024
IDLE_CLOSE_SECONDS = 30 + 15
TCP_ESTABLISHED = 1


def deaf_connection(port):
    """TLS whose buffers are small, so that unread replies back up at once and a held-back sender
    blocks soon."""
    raw = socket.socket()
    raw.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16 * 1024)
    raw.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 64 * 1024)
    raw.settimeout(10)
    raw.connect(("127.0.0.1", port))
    conn = unverified_tls_context().wrap_socket(raw)
    conn.setblocking(False)
    return conn


def pipeline_until_held(conn):
    """Sends requests until sending has been blocked for STALL_SECONDS; the bytes accepted and
    whether it was held back at all."""
    sent, blocked_since = 0, None
    deadline = time.monotonic() + ATTEMPT_SECONDS
    while time.monotonic() < deadline:
        try:
            sent += conn.send(REQUESTS)
            blocked_since = None
        except (ssl.SSLWantWriteError, BlockingIOError):
            now = time.monotonic()
            blocked_since = blocked_since or now
            if now - blocked_since >= STALL_SECONDS:
                return sent, True
            time.sleep(0.05)
    return sent, False


def tcp_state(conn):
    return struct.unpack("B", conn.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 8)[:1])[0]


def info_answered(port):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
        with unverified_tls_context().wrap_socket(raw) as conn:
            conn.sendall(b"GET /v1/info HTTP/1.1\r\nHost: pc\r\nConnection: close\r\n\r\n")
            return conn.recv(64).startswith(b"HTTP/1.1 200")


def run(binary, root):
    program = Program(binary, root)
    try:
        port = int(parse_pairing_code(program.pairing_code())["p"])
        time.sleep(1)
        before = program.rss_kib()
        conn = deaf_connection(port)
        sent, held = pipeline_until_held(conn)
        after = program.rss_kib()
        check(held, "sending was never held back: %.1f MiB of requests accepted in %d s"
              % (sent / (1 << 20), ATTEMPT_SECONDS))
        check(sent <= MAX_ACCEPTED, "%.1f MiB of requests accepted before sending blocked" % (sent / (1 << 20)))
        check(after <= before + MEMORY_SLACK_KIB,
              "memory %d KiB before, %d KiB with the requests unanswered" % (before, after))
        check(info_answered(port), "another client got no answer while the connection was held back")

        deadline = time.monotonic() + IDLE_CLOSE_SECONDS
        while tcp_state(conn) == TCP_ESTABLISHED and time.monotonic() < deadline:
            time.sleep(0.5)
        check(tcp_state(conn) != TCP_ESTABLISHED, "the connection that reads nothing was not closed")
        conn.close()
        check(program.proc.poll() is None, "the program ended")
        program.terminate()
        print("unread replies: held back after %.2f MiB of requests; memory %.1f MiB before, %.1f MiB after"
              % (sent / (1 << 20), before / 1024, after / 1024))
    except BaseException:
        kill_and_show_log(program)
        raise


if __name__ == "__main__":
    test_main("unread_replies_test.py", run)
