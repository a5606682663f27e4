#!/usr/bin/env python3
"""`dorvo send`, `dorvo devices` and `dorvo pairing-code` against a headless copy and the fake phone.

A headless copy runs in a home of its own; the fake phone of tests/support (fake_phone_tool) pairs
with it over HTTPS on loopback. The commands are the built program started again with the same
--data-dir and --instance-port, as a person or a script would start them. Checked: each exit status,
the progress on a terminal (a pty) and in a pipe, the JSON documents, and that the command channel
refuses a caller that cannot prove it is this user, with nothing sent.

Usage: send_command_test.py <path to dorvo> <path to fake_phone_tool>
"""

import hashlib
import hmac
import json
import os
import pty
import select
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from phone_process import PhoneProcess, phone_test_main, running  # noqa: E402
from program_under_test import WAIT_SECONDS, Program, check  # noqa: E402

OFFER = "request POST /v1/offer"


class Commands:
    """The program started as a command against the running copy of `program`."""

    def __init__(self, binary, program):
        self.binary, self.program = binary, program

    def argv(self, *arguments, data_dir=None):
        return [self.binary, "--data-dir", data_dir or self.program.data_dir,
                "--instance-port", str(self.program.guard_port), *arguments]

    def run(self, *arguments, data_dir=None):
        done = subprocess.run(self.argv(*arguments, data_dir=data_dir), env=self.program.env, capture_output=True,
                              timeout=WAIT_SECONDS, stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")

    def run_on_terminal(self, *arguments):
        """As run, with standard output on a pseudo-terminal; what the terminal received."""
        master, slave = pty.openpty()
        proc = subprocess.Popen(self.argv(*arguments), env=self.program.env, stdin=subprocess.DEVNULL,
                                stdout=slave, stderr=subprocess.PIPE)
        os.close(slave)
        screen = b""
        while True:
            ready, _, _ = select.select([master], [], [], WAIT_SECONDS)
            check(ready, "the command printed nothing for too long")
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the other side closed
                break
            if not chunk:
                break
            screen += chunk
        os.close(master)
        code = proc.wait(WAIT_SECONDS)
        return code, screen.decode("utf-8"), proc.stderr.read().decode("utf-8")


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def landed_bytes(phone, name):
    with open(os.path.join(phone.inbox, name), "rb") as f:
        return f.read()


def expect(result, code, words, what):
    status, out, err = result
    check(status == code, "%s: exit status %d, not %d\nout: %s\nerr: %s" % (what, status, code, out, err))
    check(words in out + err, "%s: %r not in\nout: %s\nerr: %s" % (what, words, out, err))
    return out


def nothing_paired(commands, files):
    expect(commands.run("devices"), 0, "No phone is paired", "devices before pairing")
    check(json.loads(commands.run("devices", "--json")[1]) == {"devices": []}, "devices --json before pairing")
    expect(commands.run("send", files[0]), 3, "No phone is paired", "send before pairing")


def lists_the_phone(commands, phone):
    out = expect(commands.run("devices"), 0, "Pixel Test", "devices")
    check("online" in out and phone_id(commands) in out, "devices shows neither online nor the id:\n" + out)
    device = json.loads(commands.run("devices", "--json")[1])["devices"][0]
    check(device["name"] == "Pixel Test" and device["online"] is True, "devices --json: %s" % device)
    check(device["address"].startswith("127.0.0.1:"), "devices --json address: %s" % device)


def phone_id(commands):
    return json.loads(commands.run("devices", "--json")[1])["devices"][0]["id"]


def refuses_before_sending(commands, phone, files, root):
    cases = [
        (("send", "--to", "Pixel Test", os.path.join(root, "missing.txt")), 2, "No such file or folder"),
        (("send", "--to", "Nokia", files[0]), 2, 'No paired phone is called "Nokia"'),
        (("send", "--to", "Pixel Test", files[0], os.path.join(root, "gone")), 2, "No such file or folder"),
        (("send",), 2, "Name the files or folders to send"),
        (("devices", "--to", "Pixel Test"), 2, "--to does not go with devices"),
    ]
    for arguments, code, words in cases:
        expect(commands.run(*arguments), code, words, " ".join(arguments))
    check(not phone.seen(OFFER), "a refused command still offered files: %s" % phone.seen(OFFER))


def sends_in_a_pipe(commands, phone, files, data):
    out = expect(commands.run("send", "--to", "pIXEL tEST", *files[:2]), 0, "Sent 2 file(s)", "send in a pipe")
    check("\r" not in out and "\x1b" not in out, "progress in a pipe rewrote its line: %r" % out)
    check("Sending 2 file(s)" in out and "2 of 2 files" in out, "no plain progress lines: %r" % out)
    # The exit came after the phone confirmed both: they are in its inbox, whole.
    for name in ("a.txt", "b.bin"):
        check(landed_bytes(phone, name) == data[name], name + " did not land whole")


def sends_on_a_terminal(commands, phone, folder, data):
    code, screen, err = commands.run_on_terminal("send", "--to", phone_id(commands), folder)
    check(code == 0, "send on a terminal: exit status %d: %s %s" % (code, screen, err))
    check("\r\x1b[K" in screen, "progress on a terminal did not update one line: %r" % screen)
    check("Sent 2 file(s)" in screen, "no closing line on the terminal: %r" % screen)
    check(landed_bytes(phone, "deep.bin") == data["deep.bin"], "a file of the folder did not land")


def sends_for_scripts(commands, phone, files):
    status, out, err = commands.run("send", "--json", files[0])  # the only online phone
    check(status == 0, "send --json: %d %s %s" % (status, out, err))
    document = json.loads(out)
    check(document["exit"] == 0 and document["files"] == 1 and document["phone"]["name"] == "Pixel Test",
          "send --json: %s" % document)
    before = len(phone.seen("landed "))
    expect(commands.run("send", "--no-wait", files[1]), 0, "Dorvo took the files", "send --no-wait")
    phone.wait_for("landed ", before + 1)


def refuses_strangers(commands, program, phone, files, root):
    """Callers without this user's token: nothing runs and nothing is sent."""
    offers = len(phone.seen(OFFER))

    def talk(*lines):
        with socket.create_connection(("127.0.0.1", program.guard_port), timeout=WAIT_SECONDS) as s:
            for line in lines:
                s.sendall(json.dumps(line).encode() + b"\n")
            reply = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    return [json.loads(x) for x in reply.decode().splitlines()]
                reply += chunk

    request = {"command": "send", "paths": [files[0]], "to": "Pixel Test"}
    token = open(os.path.join(program.data_dir, "instance.token")).read()

    def proven(message):
        """The greeting and `message` with the proof a caller that read the token gives."""
        with socket.create_connection(("127.0.0.1", program.guard_port), timeout=WAIT_SECONDS) as s:
            s.sendall(b'{"nonce": "caller-nonce"}\n')
            greeting = json.loads(s.makefile().readline())
            mac = hmac.new(token.encode(), b"caller\ncaller-nonce\n" + greeting["nonce"].encode(), hashlib.sha256)
            s.sendall(json.dumps(dict(message, proof=mac.hexdigest())).encode() + b"\n")
            return [json.loads(line) for line in s.makefile()]

    # The same messages with the right proof are served: the refusals below are for the proof alone.
    check(proven({"command": "devices"})[-1]["devices"][0]["name"] == "Pixel Test", "a proven caller was refused")
    check(proven({"command": "show"}) == [{"event": "end", "exit": 0}], "a proven show request was refused")
    for lines, words in (([{"nonce": "n1"}, dict(request, proof="00" * 32)], "could not prove"),
                         ([{"nonce": "n2"}, dict(request, token=token)], "could not prove"),  # the token is no proof
                         ([dict(request, nonce="n3")], "too slow"),  # a command in place of the greeting
                         ([{"command": "devices"}], "not understood")):
        replies = talk(*lines)
        end = replies[-1]
        check(end.get("event") == "end" and end.get("exit") == 1 and words in end.get("error", ""),
              "a caller without the proof got %s" % replies)
        check(not any("devices" in reply for reply in replies), "a caller without the proof got the phones")
    # Another user's program runs the same command with a token of its own.
    stranger = os.path.join(root, "stranger")
    os.makedirs(stranger)
    write(stranger, "instance.token", b"not-the-token")
    expect(commands.run("send", "--to", "Pixel Test", files[0], data_dir=stranger), 1,
           "did not prove it is your Dorvo", "send with another token")
    check(len(phone.seen(OFFER)) == offers, "a refused caller made the copy send")
    # The show request of old keeps its plain answer.
    with socket.create_connection(("127.0.0.1", program.guard_port), timeout=WAIT_SECONDS) as s:
        s.sendall(b"dorvo-show")
        check(s.recv(100) == b"dorvo-ok", "the plain show request lost its answer")
    mode = os.stat(os.path.join(program.data_dir, "instance.token")).st_mode & 0o777
    check(mode == 0o600, "the token file is mode %o" % mode)


def fails_cancels_and_goes_offline(commands, tool, phone, files):
    code = commands.run("pairing-code", "--json")
    check(code[0] == 0, "pairing-code --json: %s" % (code,))
    qr = expect(commands.run("pairing-code", "--qr"), 0, "Pairing code: dorvo://pair?", "pairing-code --qr")
    check("\u2580" in qr or "\u2584" in qr, "pairing-code --qr drew no QR code")
    canceller = PhoneProcess(tool, json.loads(code[1])["code"], "Canceller", cancel_offers=True)
    try:
        expect(commands.run("send", files[0]), 2, "More than one phone is online", "send to one of two")
        expect(commands.run("send", "--to", "canceller", files[0]), 1, "Stopped on Canceller", "a cancelled send")
        canceller.wait_for("cancelled ")
    finally:
        canceller.stop()
    expect(commands.run("send", "--to", "Canceller", files[0]), 3, "Canceller is offline", "send to a phone gone")
    phone.stop()
    expect(commands.run("send", files[0]), 3, "No phone is online", "send with no phone online")


def run(binary, tool, root):
    data = {"a.txt": b"first file\n", "b.bin": os.urandom(3 << 20), "deep.bin": os.urandom(70000)}
    files = [write(root, "files/a.txt", data["a.txt"]), write(root, "files/b.bin", data["b.bin"])]
    folder = os.path.join(root, "folder")
    write(folder, "inner/deep.bin", data["deep.bin"])
    write(folder, "note.txt", b"note")
    program = Program(binary, root)
    commands = Commands(binary, program)
    with running(program) as phones:
        code = program.pairing_code()
        nothing_paired(commands, files)
        phone = PhoneProcess(tool, code, "Pixel Test")
        phones.append(phone)
        lists_the_phone(commands, phone)
        refuses_before_sending(commands, phone, files, root)
        sends_in_a_pipe(commands, phone, files, data)
        sends_on_a_terminal(commands, phone, folder, data)
        sends_for_scripts(commands, phone, files)
        refuses_strangers(commands, program, phone, files, root)
        fails_cancels_and_goes_offline(commands, tool, phone, files)


if __name__ == "__main__":
    phone_test_main(__doc__.strip().splitlines()[-1], run, 2)
