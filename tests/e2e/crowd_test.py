#!/usr/bin/env python3
"""A paired phone keeps its service while strangers crowd the program's port.

The phone (127.0.0.1) says hello and sends 20 files of 1 MiB, every request on a fresh connection,
first alone and then while a crowd holds connections open: 200 from 127.0.0.2 that finished TLS and
send one header byte every 2 s, and 200 from 127.0.0.3 that never finish their TLS handshake. The
crowd replaces every connection the program closes. With the crowd, every request of the phone
must succeed, and none may take more than 2 s longer than the slowest one without it.

Usage: crowd_test.py <path to the dorvo program>
"""
import os
import random
import select
import socket
import ssl
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from foreign_client_test import Phone, parse_pairing_code, sha256_of  # noqa: E402
from program_under_test import (Program, check, kill_and_show_log, test_main,  # noqa: E402
                                unverified_tls_context)

FILES, FILE_BYTES = 20, 1 << 20
CROWD = 200
SLOW_FROM, STALLED_FROM = "127.0.0.2", "127.0.0.3"
HEADER = b"POST /v1/hello HTTP/1.1\r\nHost: pc\r\nX-Filler: " + b"a" * 4096
# Connections the crowd opens per tenth of a second at most, so that its own handshakes do not eat
# the machine the program runs on.
OPENS_PER_ROUND = 5


class Crowd:
    def __init__(self, port):
        self.port = port
        self.slow, self.stalled = [], []
        self.opened = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        for sock, _ in self.slow:
            sock.close()
        for sock in self.stalled:
            sock.close()

    def gathered(self):
        """Every connection of the crowd was opened at least once."""
        return self.opened >= 2 * CROWD

    def _connect(self, source):
        sock = socket.socket()
        sock.bind((source, 0))
        sock.settimeout(5)
        sock.connect(("127.0.0.1", self.port))
        self.opened += 1
        return sock

    def _top_up(self):
        for _ in range(min(OPENS_PER_ROUND, CROWD - len(self.stalled))):
            self.stalled.append(self._connect(STALLED_FROM))
        for _ in range(min(OPENS_PER_ROUND, CROWD - len(self.slow))):
            try:
                conn = unverified_tls_context().wrap_socket(self._connect(SLOW_FROM))
                self.slow.append((conn, 0))
            except (OSError, ssl.SSLError):
                pass

    def _drop_closed(self):
        """Stalled sockets the program closed become readable (end of stream or reset)."""
        if not self.stalled:
            return
        readable, _, _ = select.select(self.stalled, [], [], 0)
        for sock in readable:
            sock.close()
            self.stalled.remove(sock)

    def _trickle(self):
        alive = []
        for conn, sent in self.slow:
            try:
                conn.send(HEADER[sent:sent + 1])
                alive.append((conn, min(sent + 1, len(HEADER) - 1)))
            except (OSError, ssl.SSLError):
                conn.close()
        self.slow = alive

    def _run(self):
        next_byte = time.monotonic()
        while not self._stop.is_set():
            self._drop_closed()
            self._top_up()
            if time.monotonic() >= next_byte:
                self._trickle()
                next_byte += 2
            self._stop.wait(0.1)


def session(phone, transfer_id, data):
    """Hello, an offer of the files, each upload and confirm; the time each request took."""
    took = []

    def timed(method, path, body=None, query=None, payload=None):
        start = time.monotonic()
        status, reply = phone.call(method, path, body, query, payload)
        took.append(time.monotonic() - start)
        check(status == 200, "%s %s with %s: %d %s" % (method, path, transfer_id, status, reply))
        return reply

    timed("POST", "/v1/hello", {"name": "Python Phone", "port": phone.deaf.getsockname()[1]})
    files = [("f%d" % i, "%s-%d.bin" % (transfer_id, i), blob) for i, blob in enumerate(data)]
    timed("POST", "/v1/offer", {"transferId": transfer_id,
                                "files": [{"id": i, "name": name, "size": len(blob)} for i, name, blob in files]})
    for file_id, _, blob in files:
        timed("PUT", "/v1/data", query={"t": transfer_id, "f": file_id, "o": 0}, payload=blob)
        timed("POST", "/v1/done", {"transferId": transfer_id, "fileId": file_id, "sha256": sha256_of(blob)})
    return took


def run(binary, root):
    rnd = random.Random(15)
    data = [rnd.randbytes(FILE_BYTES) for _ in range(FILES)]
    program = Program(binary, root)
    try:
        code = parse_pairing_code(program.pairing_code())
        port = int(code["p"])
        phone = Phone(port, code["f"])
        phone.pair(code["t"], code["i"])

        alone = session(phone, "alone", data)
        with Crowd(port) as crowd:
            deadline = time.monotonic() + 60
            while not crowd.gathered() and time.monotonic() < deadline:
                time.sleep(0.2)
            # Past the program's 10 s limit for a header, so that the crowd is replacing what it lost.
            time.sleep(12)
            crowded = session(phone, "crowded", data)
            opened = crowd.opened
        check(max(crowded) <= max(alone) + 2,
              "with the crowd a request took %.2f s, alone at most %.2f s" % (max(crowded), max(alone)))
        for i in range(FILES):
            with open(os.path.join(program.inbox, "crowded-%d.bin" % i), "rb") as landed:
                check(landed.read() == data[i], "crowded-%d.bin did not land whole" % i)
        check(program.proc.poll() is None, "the program ended")
        phone.deaf.close()
        program.terminate()
        print("crowd: %d requests alone, longest %.3f s; with the crowd (%d connections opened) longest %.3f s"
              % (len(alone), max(alone), opened, max(crowded)))
    except BaseException:
        kill_and_show_log(program)
        raise


if __name__ == "__main__":
    test_main("crowd_test.py", run)
