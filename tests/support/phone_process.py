"""The fake phone of tests/support run as its own process (fake_phone_tool), for Python tests.

It pairs with a pairing code over HTTPS on loopback and reports what reaches it line by line.
"""

import contextlib
import os
import subprocess
import sys
import tempfile
import threading

from program_under_test import WAIT_SECONDS, Failure, check, kill_and_show_log


class PhoneProcess:
    def __init__(self, tool, code, name, cancel_offers=False):
        command = [tool, code, "--name", name] + (["--cancel-offers"] if cancel_offers else [])
        self.name = name
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = []
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._drain, daemon=True)
        self._reader.start()
        self.pc_id = self.wait_for("paired ")
        self.inbox = self.wait_for("inbox ")

    def _drain(self):
        for raw in self.proc.stdout:
            with self._changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._changed.notify_all()
        with self._changed:
            self.lines.append(None)
            self._changed.notify_all()

    def _found(self, prefix, count):
        values = [line[len(prefix):] for line in self.lines if line is not None and line.startswith(prefix)]
        return values if len(values) >= count else None

    def wait_for(self, prefix, count=1):
        """The text after `prefix` on the count-th line that starts with it."""
        with self._changed:
            self._changed.wait_for(lambda: self._found(prefix, count) or None in self.lines, WAIT_SECONDS)
            values = self._found(prefix, count)
        if values is None:
            err = self.proc.stderr.read().decode("utf-8", "replace") if self.proc.poll() is not None else ""
            check(False, "the phone %s never said %r; it said %s %s" % (self.name, prefix, self.lines, err))
        return values[count - 1]

    def seen(self, prefix):
        with self._changed:
            return [line for line in self.lines if line is not None and line.startswith(prefix)]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(WAIT_SECONDS)


def phone_test_main(usage, run, argument_count):
    """The entry of a test script taking the program's path, the phone tool's path and maybe more:
    `run(*arguments, root)` in a temporary root of its own; a Failure ends the script with its words."""
    if len(sys.argv) != argument_count + 1:
        sys.exit(usage)
    with tempfile.TemporaryDirectory(prefix="dorvo-phone-") as scratch:
        try:
            run(*sys.argv[1:], os.path.realpath(scratch))
        except Failure as failure:
            sys.exit("FAIL: %s" % failure)
    print("PASS")


@contextlib.contextmanager
def running(program):
    """Runs the test's body against `program`; the phones it adds to the list given are stopped at
    the end, and the program is terminated cleanly (or, after a failure, killed and its log shown)."""
    phones = []
    try:
        yield phones
        program.terminate()
    except BaseException:
        kill_and_show_log(program)
        raise
    finally:
        for phone in phones:
            phone.stop()
