#!/usr/bin/env python3
"""`dorvo --headless` killed with SIGKILL in the middle of receiving a file, then started again on the
same data folder: the phone re-offers and resumes, and the file lands exactly once, whole.

Trials kill the program at chosen points: while the upload's body is under way (at spread offsets);
after the phone's confirm was sent, at delays spread over the time the confirm takes to answer
(measured first), which covers the digest, the landing and the moment after the reply; and the
moment the file shows in the inbox, before the confirm is answered. After every
kill and every trial: no file in the inbox folder itself is partial, every JSON file of the data
folder parses, and the pairing still holds.

With --other-volume the inbox is on another file system (/dev/shm) than the parts folder, so every
file lands by a copy: a kill during the copy must leave no partial file under a real name, and a
kill after it no second copy.

Usage: crash_trials_test.py <path to the dorvo program> [--other-volume] [data=8 confirm=16 landing=6 trials]
"""
import hashlib
import json
import os
import random
import re
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from foreign_client_test import Phone, parse_pairing_code, sha256_of  # noqa: E402
from program_under_test import Failure, Program, check, kill_and_show_log  # noqa: E402

MiB = 1 << 20
SKIPPED = 77
FILE_BYTES = 64 * MiB


class Trials:
    def __init__(self, binary, root, parts_folder=None):
        """`parts_folder`: where the inbox's parts folder really is (another file system), if not in the inbox."""
        self.binary, self.root = binary, root
        if parts_folder:
            inbox = os.path.join(root, "downloads", "Dorvo")
            os.makedirs(inbox)
            os.symlink(parts_folder, os.path.join(inbox, ".dorvo-parts"))
        self.base = random.Random(64).randbytes(FILE_BYTES)
        self.program = Program(binary, root)
        code = parse_pairing_code(self.program.pairing_code())
        self.phone = Phone(int(code["p"]), code["f"])
        self.phone.pair(code["t"], code["i"])
        self.landed = set()  # names of the files that must be in the inbox
        self.digests = {}
        self.seen_whole = set()

    def close(self):
        self.phone.deaf.close()
        self.program.terminate()

    def restart(self):
        self.program.kill()
        self.check_at_rest()
        self.program = Program(self.binary, self.root)
        code = parse_pairing_code(self.program.pairing_code())
        self.phone.port = int(code["p"])
        status, reply = self.phone.call("POST", "/v1/hello", {"name": "Python Phone"})
        check(status == 200, "the pairing did not survive the restart: %d %s" % (status, reply))

    def data_of(self, trial):
        return trial.to_bytes(8, "big") + self.base[8:]

    def digest_of(self, trial):
        if trial not in self.digests:
            self.digests[trial] = sha256_of(self.data_of(trial))
        return self.digests[trial]

    def offer(self, trial, data):
        reply = self.phone.ok("POST", "/v1/offer", {"transferId": "trial-%d" % trial,
                                                    "files": [{"id": "f", "name": "trial-%d.bin" % trial,
                                                               "size": len(data)}]})
        return reply["offsets"]["f"]

    def request(self, method, path, query=None, headers=(), length=0):
        """Starts a request on a fresh connection and returns it with the header sent."""
        connection = self.phone.connect()
        connection.putrequest(method, path + ("?" + urllib.parse.urlencode(query) if query else ""))
        for name, value in list(self.phone.auth.items()) + list(headers):
            connection.putheader(name, value)
        connection.putheader("Content-Length", str(length))
        connection.endheaders()
        return connection

    def upload(self, trial, data, offset, stop_after=None):
        """Sends the body from `offset`; with `stop_after`, only that many bytes of it, and leaves."""
        connection = self.request("PUT", "/v1/data", {"t": "trial-%d" % trial, "f": "f", "o": offset},
                                  [("Content-Type", "application/octet-stream")], len(data) - offset)
        end = len(data) if stop_after is None else offset + stop_after
        view = memoryview(data)
        for start in range(offset, end, MiB):
            connection.send(view[start:min(start + MiB, end)])
        if stop_after is not None:
            return connection
        reply = connection.getresponse()
        body = json.loads(reply.read())
        connection.close()
        check(reply.status == 200, "upload of trial %d from %d: %d %s" % (trial, offset, reply.status, body))

    def confirm_request(self, trial, data):
        body = json.dumps({"transferId": "trial-%d" % trial, "fileId": "f", "sha256": self.digest_of(trial)}).encode()
        connection = self.request("POST", "/v1/done", headers=[("Content-Type", "application/json")], length=len(body))
        connection.send(body)
        return connection

    def finish(self, trial, data):
        """The phone's way after a restart: re-offer, send what is missing, confirm."""
        offset = self.offer(trial, data)
        check(0 <= offset <= len(data), "re-offer of trial %d answered offset %d" % (trial, offset))
        if offset < len(data):
            self.upload(trial, data, offset)
        status, reply = self.phone.call("POST", "/v1/done", {"transferId": "trial-%d" % trial, "fileId": "f",
                                                             "sha256": self.digest_of(trial)})
        check((status, reply) == (200, {"ok": True}), "confirm of trial %d: %d %s" % (trial, status, reply))
        self.landed.add("trial-%d.bin" % trial)
        self.check_at_rest()
        return offset

    def check_at_rest(self):
        """Every file in the inbox folder itself is one of the trials' files, once and whole."""
        inbox = self.program.inbox
        names = sorted(n for n in os.listdir(inbox) if not n.startswith(".")) if os.path.isdir(inbox) else []
        for name in names:
            match = re.fullmatch(r"trial-(\d+)\.bin", name)
            check(match, "unexpected file in the inbox (landed twice?): %s" % name)
            if name in self.seen_whole:
                continue  # nothing writes to a landed file
            with open(os.path.join(inbox, name), "rb") as f:
                digest = hashlib.file_digest(f, "sha256").hexdigest()
            check(digest == self.digest_of(int(match[1])), "%s in the inbox is not whole" % name)
            self.seen_whole.add(name)
        missing = set(self.landed) - set(names)
        check(not missing, "confirmed files missing from the inbox: %s" % sorted(missing))
        for folder, _, files in os.walk(self.program.data_dir):
            for name in files:
                if name.endswith(".json"):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        try:
                            json.load(f)
                        except ValueError as e:
                            raise Failure("%s does not parse after a kill: %s" % (name, e))

    def kill_during_data(self, trial, cut):
        data = self.data_of(trial)
        check(self.offer(trial, data) == 0, "trial %d offered anew, but the PC holds some" % trial)
        connection = self.upload(trial, data, 0, stop_after=cut)
        self.restart()
        connection.close()
        return self.finish(trial, data)

    def time_confirm(self, trial):
        data = self.data_of(trial)
        self.offer(trial, data)
        self.upload(trial, data, 0)
        start = time.monotonic()
        connection = self.confirm_request(trial, data)
        reply = connection.getresponse()
        reply.read()
        took = time.monotonic() - start
        connection.close()
        check(reply.status == 200, "confirm of trial %d: %d" % (trial, reply.status))
        self.landed.add("trial-%d.bin" % trial)
        return took

    def kill_at_landing(self, trial):
        """Kills the program the moment the file shows in the inbox, before the confirm is answered."""
        data = self.data_of(trial)
        self.offer(trial, data)
        self.upload(trial, data, 0)
        connection = self.confirm_request(trial, data)
        landed = os.path.join(self.program.inbox, "trial-%d.bin" % trial)
        deadline = time.monotonic() + 60
        while not os.path.exists(landed):
            check(time.monotonic() < deadline, "trial %d never landed" % trial)
            time.sleep(0.0005)
        self.restart()
        connection.close()
        return self.finish(trial, data)

    def kill_after_confirm(self, trial, delay):
        data = self.data_of(trial)
        self.offer(trial, data)
        self.upload(trial, data, 0)
        connection = self.confirm_request(trial, data)
        time.sleep(delay)
        self.restart()
        connection.close()
        return self.finish(trial, data)


def run(binary, root, data_trials, confirm_trials, landing_trials, parts_folder=None):
    trials = Trials(binary, root, parts_folder)
    try:
        rnd = random.Random(2024)
        resumed = []
        for trial in range(data_trials):
            cut = rnd.randrange(MiB, FILE_BYTES - MiB)
            resumed.append(trials.kill_during_data(trial, cut))
        window = trials.time_confirm(data_trials)
        answers = []
        for i in range(confirm_trials):
            trial = data_trials + 1 + i
            # Spread over the confirm's own time and a little beyond its reply.
            delay = window * 1.25 * i / max(confirm_trials - 1, 1)
            answers.append((round(delay * 1000), trials.kill_after_confirm(trial, delay)))
        for i in range(landing_trials):
            trials.kill_at_landing(data_trials + confirm_trials + 1 + i)
        check(len(trials.landed) == data_trials + confirm_trials + landing_trials + 1, "not every trial landed")
        trials.check_at_rest()
        trials.close()
        print("crash trials%s: %d killed during the data (resumed from %s), %d killed after the confirm "
              "(confirm takes %.0f ms; delay ms -> re-offer offset: %s), %d killed the moment the file landed; "
              "every file landed once, whole" % (" (inbox on another volume)" if parts_folder else "", data_trials, resumed, confirm_trials, window * 1000, answers,
                                                 landing_trials))
    except BaseException:
        kill_and_show_log(trials.program)
        raise


def main():
    args = sys.argv[1:]
    other_volume = "--other-volume" in args
    args = [a for a in args if a != "--other-volume"]
    if len(args) not in (1, 4):
        sys.exit("usage: crash_trials_test.py <path to dorvo> [--other-volume] [data trials] [confirm trials] "
                 "[landing trials]")
    counts = tuple(int(n) for n in args[1:]) if len(args) == 4 else (8, 16, 6)
    with tempfile.TemporaryDirectory(prefix="dorvo-crash-") as root:
        try:
            if not other_volume:
                run(args[0], os.path.realpath(root), *counts)
                return
            if not os.path.isdir("/dev/shm") or os.stat("/dev/shm").st_dev == os.stat(root).st_dev:
                print("no second file system at /dev/shm: skipped")
                sys.exit(SKIPPED)
            with tempfile.TemporaryDirectory(prefix="dorvo-crash-", dir="/dev/shm") as shm_root:
                parts = os.path.join(root, "parts")
                os.makedirs(parts)
                run(args[0], os.path.realpath(shm_root), *counts, parts_folder=parts)
        except Failure as failure:
            sys.exit("FAIL: %s" % failure)


if __name__ == "__main__":
    main()
