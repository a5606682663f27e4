#!/usr/bin/env python3
"""A phone written in Python, with nothing but the standard library, sends files to `dorvo --headless`.

It pairs with the code the program prints, talks HTTPS pinned to the fingerprint in that code, and
offers files with unsafe names, an empty file, two files of one name, a file whose first upload
breaks off and resumes, and a file confirmed with a wrong digest first. Every file must land whole in
the inbox under a safe, distinct name, and nothing may appear outside the inbox and the data folder.

Usage: foreign_client_test.py <path to the dorvo program>
"""

import hashlib
import http.client
import json
import os
import random
import re
import socket
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from program_under_test import WAIT_SECONDS, Failure, Program, check, unverified_tls_context  # noqa: E402

MiB = 1 << 20
PHONE_NAME = "Python Phone"
TRANSFER_ID = "py-transfer-1"


def sha256_of(data):
    return hashlib.sha256(data).hexdigest()


class File:
    def __init__(self, file_id, offered, landed, data):
        self.id, self.offered, self.landed, self.data = file_id, offered, landed, data

    @property
    def size(self):
        return len(self.data)


def files_to_send(root):
    """The offered names, the names they must land under, and deterministic contents."""
    rnd = random.Random(20240501)
    table = [
        ("escape", "../../outside.txt", "outside.txt", 1000),
        ("absolute", root + "/absolute.txt", "absolute.txt", 1001),
        ("windows", 'in\\a folder\\a<b>c:d"e|f?g*h.txt', "a_b_c_d_e_f_g_h.txt", 1002),
        ("reserved", "CON.txt", "file_CON.txt", 1003),
        ("dots", " ..hidden. . ", "hidden", 1004),
        ("control", "tab\there\x01.txt", "tab_here_.txt", 1005),
        ("dotdot", "..", "file_", 1006),
        ("unicode", "résumé 日本.txt", "résumé 日本.txt", 1007),
        ("twin-a", "twin.txt", "twin.txt", 1008),
        ("twin-b", "photos/twin.txt", "twin (1).txt", 1009),
        ("empty", "empty.bin", "empty.bin", 0),
        ("checked", "checked.bin", "checked.bin", 64 * 1024),
        ("big/../1", "big.bin", "big.bin", 5 * MiB + 123),  # the id must not steer the part file either
    ]
    return [File(i, offered, landed, rnd.randbytes(size)) for i, offered, landed, size in table]


# --- the program under test ---------------------------------------------------------------------

def parse_pairing_code(code):
    parts = urllib.parse.urlsplit(code)
    check(parts.scheme == "dorvo" and parts.netloc == "pair", "not a pairing code: " + code)
    pairs = urllib.parse.parse_qsl(parts.query, keep_blank_values=True)
    check([key for key, _ in pairs] == list("vhpftin"), "pairing code keys out of order: " + code)
    fields = dict(pairs)
    check(fields["v"] == "1", "pairing code version " + fields["v"])
    check(re.fullmatch("[0-9a-f]{64}", fields["f"]), "pairing code fingerprint " + fields["f"])
    check(len(fields["t"]) == 12 and fields["p"].isdigit(), "pairing code token or port: " + code)
    return fields


# --- the phone ----------------------------------------------------------------------------------

class PinnedConnection(http.client.HTTPSConnection):
    """HTTPS to the PC on loopback, trusted only when its certificate has the pinned fingerprint."""

    def __init__(self, port, fingerprint):
        # The certificate is self-signed: trust comes from the pin.
        super().__init__("127.0.0.1", port, context=unverified_tls_context(), timeout=WAIT_SECONDS)
        self.fingerprint = fingerprint

    def connect(self):
        super().connect()
        presented = sha256_of(self.sock.getpeercert(binary_form=True))
        if presented != self.fingerprint:
            self.close()
            raise Failure("the PC presented certificate %s, not the pinned %s" % (presented, self.fingerprint))


class Phone:
    def __init__(self, port, fingerprint):
        self.port, self.fingerprint = port, fingerprint
        self.auth = {}
        # Where the PC's greetings go: a listener that never answers, so they fail without harm.
        self.deaf = socket.create_server(("127.0.0.1", 0))

    def connect(self):
        return PinnedConnection(self.port, self.fingerprint)

    def call(self, method, path, body=None, query=None, data=None):
        """One request on a fresh connection; the status and the decoded JSON reply."""
        url = path + ("?" + urllib.parse.urlencode(query) if query else "")
        headers = dict(self.auth)
        if data is None:
            data = json.dumps(body if body is not None else {}, ensure_ascii=False).encode("utf-8")
            headers["Content-Type"] = "application/json; charset=utf-8"
        else:
            headers["Content-Type"] = "application/octet-stream"
        connection = self.connect()
        try:
            connection.request(method, url, body=data, headers=headers)
            reply = connection.getresponse()
            content = reply.read()
            check(reply.getheader("Content-Type", "").startswith("application/json"),
                  "%s %s replied with content type %s" % (method, path, reply.getheader("Content-Type")))
            return reply.status, json.loads(content)
        finally:
            connection.close()

    def ok(self, method, path, body):
        status, reply = self.call(method, path, body)
        check(status == 200, "%s %s got %d %s" % (method, path, status, reply))
        return reply

    def pair(self, token, pc_id):
        reply = self.ok("POST", "/v1/pair", {
            "token": token, "id": "py-phone-1", "name": PHONE_NAME, "platform": "android",
            "fp": sha256_of(b"the phone's certificate"), "port": self.deaf.getsockname()[1]})
        check(reply.get("id") == pc_id, "pair reply from another device: %s" % reply)
        check(reply.get("port") == self.port, "pair reply port %s, code said %d" % (reply.get("port"), self.port))
        secret = reply.get("secret")
        check(isinstance(secret, str) and len(secret) == 43, "pair secret %r" % secret)
        self.auth = {"x-dorvo-id": "py-phone-1", "x-dorvo-key": secret}

    def offer(self, files):
        reply = self.ok("POST", "/v1/offer", {
            "transferId": TRANSFER_ID, "files": [{"id": f.id, "name": f.offered, "size": f.size} for f in files]})
        return reply["offsets"]

    def put(self, f, offset):
        """Uploads the file from `offset` to its end."""
        return self.call("PUT", "/v1/data", query={"t": TRANSFER_ID, "f": f.id, "o": offset}, data=f.data[offset:])

    def send_whole(self, f):
        status, reply = self.put(f, 0)
        check((status, reply) == (200, {"bytes": f.size}), "upload of %s: %d %s" % (f.id, status, reply))

    def done(self, f, digest=None):
        return self.call("POST", "/v1/done", {"transferId": TRANSFER_ID, "fileId": f.id,
                                              "sha256": digest or sha256_of(f.data)})

    def confirm(self, f):
        status, reply = self.done(f)
        check((status, reply) == (200, {"ok": True}), "confirm of %s: %d %s" % (f.id, status, reply))


# --- the scenes ---------------------------------------------------------------------------------

def refuse_wrong_digest(phone, files, f):
    """A wrong digest is refused, the bytes are dropped, and the file can be sent again."""
    phone.send_whole(f)
    status, reply = phone.done(f, sha256_of(b"other bytes"))
    check((status, reply) == (422, {"error": "Checksum mismatch"}), "wrong digest: %d %s" % (status, reply))
    check(phone.offer(files)[f.id] == 0, "after a checksum mismatch the file does not start over")
    phone.send_whole(f)
    phone.confirm(f)


def send_with_a_break(phone, files, f, program):
    """The first upload breaks off mid-body; the rest goes from the offset the PC reports."""
    sent = 3 * MiB + 1000
    first = phone.connect()
    first.putrequest("PUT", "/v1/data?" + urllib.parse.urlencode({"t": TRANSFER_ID, "f": f.id, "o": 0}))
    for name, value in phone.auth.items():
        first.putheader(name, value)
    first.putheader("Content-Type", "application/octet-stream")
    first.putheader("Content-Length", str(f.size))
    first.endheaders()
    first.send(f.data[:sent])
    # Until the PC has written part of it, the break would test nothing. Asked, not timed.
    deadline = time.monotonic() + WAIT_SECONDS
    while phone.offer(files)[f.id] == 0:
        check(time.monotonic() < deadline, "the PC never wrote any of the first upload")
        time.sleep(0.02)
    first.close()

    held = phone.offer(files)[f.id]
    check(0 < held <= sent, "after the break the PC holds %d of %d bytes sent" % (held, sent))
    parts = os.listdir(os.path.join(program.inbox, ".dorvo-parts"))
    check(len(parts) == 1, "part files while one upload is unfinished: %s" % parts)

    # A stale offset is refused with the real one, and the whole body is discarded.
    status, reply = phone.put(f, 0)
    check(status == 409 and reply.get("error") == "offset", "upload from 0 over a held part: %d %s" % (status, reply))
    resume = reply["offset"]
    check(held <= resume <= sent, "409 offset %d, offer said %d, %d sent" % (resume, held, sent))
    status, reply = phone.put(f, resume)
    check((status, reply) == (200, {"bytes": f.size}), "resumed upload from %d: %d %s" % (resume, status, reply))
    phone.confirm(f)


def send_everything(phone, files, program):
    offsets = phone.offer(files)
    check(offsets == {f.id: 0 for f in files}, "first offer: %s" % offsets)
    by_id = {f.id: f for f in files}
    for f in files:
        if f.id in ("empty", "checked", "big/../1"):
            continue
        phone.send_whole(f)
        phone.confirm(f)
    phone.confirm(by_id["empty"])  # nothing to upload: the confirm alone lands it
    refuse_wrong_digest(phone, files, by_id["checked"])
    send_with_a_break(phone, files, by_id["big/../1"], program)
    offsets = phone.offer(files)
    check(offsets == {f.id: f.size for f in files}, "offer after the transfer: %s" % offsets)


# --- what is left behind ------------------------------------------------------------------------

def check_inbox(program, files):
    names = set(os.listdir(program.inbox))
    expected = {f.landed for f in files} | {".dorvo-parts"}
    check(names == expected, "inbox holds %s; missing %s" % (sorted(names - expected), sorted(expected - names)))
    check(os.listdir(os.path.join(program.inbox, ".dorvo-parts")) == [], "part files left behind")
    for f in files:
        with open(os.path.join(program.inbox, f.landed), "rb") as landed:
            check(sha256_of(landed.read()) == sha256_of(f.data), "%s landed with other bytes" % f.landed)


def check_nothing_outside(program, root):
    allowed = (program.inbox + os.sep, program.data_dir + os.sep)
    strays = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if path != program.config_file and not path.startswith(allowed):
                strays.append(path)
    check(not strays, "files outside the inbox: %s" % strays)


def check_log(program, files):
    landed = set()
    for line in program.log:
        check(not line.startswith("UNCAUGHT"), "the program logged: " + line)
        if line.startswith("Dorvo: landed "):
            path, _, rest = line[len("Dorvo: landed "):].rpartition(" (")
            check(rest.endswith(") from " + PHONE_NAME), "landed line: " + line)
            landed.add(path)
    expected = {os.path.join(program.inbox, f.landed) for f in files}
    check(landed == expected, "landed lines for %s, expected %s" % (sorted(landed), sorted(expected)))
    for line in ("Dorvo: paired with " + PHONE_NAME, "Dorvo: transfer %s from %s: done" % (TRANSFER_ID, PHONE_NAME)):
        check(line in program.log, "no log line " + line)


def run(binary, root):
    files = files_to_send(root)
    program = Program(binary, root)
    try:
        code = parse_pairing_code(program.pairing_code())
        phone = Phone(int(code["p"]), code["f"])
        try:
            phone.pair(code["t"], code["i"])
            send_everything(phone, files, program)
        finally:
            phone.deaf.close()
        program.terminate()
    except BaseException:
        program.kill()
        sys.stderr.write("--- the program's log ---\n" + "\n".join(program.log[-40:]) + "\n")
        raise
    check_inbox(program, files)
    check_nothing_outside(program, root)
    check_log(program, files)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: foreign_client_test.py <path to dorvo>")
    with tempfile.TemporaryDirectory(prefix="dorvo-foreign-") as root:
        try:
            run(sys.argv[1], os.path.realpath(root))
        except Failure as failure:
            sys.exit("FAIL: %s" % failure)
    print("foreign client: all files landed whole under safe names")


if __name__ == "__main__":
    main()
