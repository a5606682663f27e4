"""`dorvo` run by a Python test or benchmark: a home of its own, its output read as it comes.

The program gets its own data folder, XDG folders, download folder and single-instance port under
`root`, so it meets neither the user's copy nor other tests running beside it.
"""

import os
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading

WAIT_SECONDS = 120  # only a guard against a hung program; nothing is timed


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def unverified_tls_context():
    """TLS to the program without checking its certificate (a stranger's view, or a pin checked apart)."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    return context


class Program:
    """Headless unless told otherwise. Files the test puts under `root` before the start (e.g. in
    config/) are there when it starts. `extra_env` adds to or, with None values, removes from the
    environment."""

    def __init__(self, binary, root, headless=True, extra_env=None, extra_args=()):
        self.binary = binary
        self.data_dir = os.path.join(root, "data")
        self.downloads = os.path.join(root, "downloads")
        self.inbox = os.path.join(self.downloads, "Dorvo")
        self.config_dir = os.path.join(root, "config")
        self.config_file = os.path.join(self.config_dir, "user-dirs.dirs")
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        for folder in (home, self.config_dir, runtime):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        with open(self.config_file, "w", encoding="utf-8") as f:
            f.write('XDG_DOWNLOAD_DIR="%s"\n' % self.downloads)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=self.config_dir,
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_STATE_HOME=os.path.join(home, ".local", "state"), XDG_RUNTIME_DIR=runtime)
        for key, value in (extra_env or {}).items():
            if value is None:
                self.env.pop(key, None)
            else:
                self.env[key] = value
        # The single-running-copy guard gets a port of its own so that parallel runs do not meet.
        self.guard_port = free_port()
        command = [binary, "--data-dir", self.data_dir, "--instance-port", str(self.guard_port), *extra_args]
        if headless:
            command.append("--headless")
        self.proc = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out, self.log = [], []
        self._ended = 0
        self._changed = threading.Condition()
        self._readers = [threading.Thread(target=self._drain, args=(stream, lines), daemon=True)
                         for stream, lines in ((self.proc.stdout, self.out), (self.proc.stderr, self.log))]
        for reader in self._readers:
            reader.start()

    def _drain(self, stream, lines):
        for raw in stream:
            with self._changed:
                lines.append(raw.decode("utf-8", "replace").rstrip("\r\n"))
                self._changed.notify_all()
        with self._changed:
            self._ended += 1
            self._changed.notify_all()

    def pairing_code(self):
        prefix = "Pairing code: "

        def found():
            return next((line[len(prefix):] for line in self.out if line.startswith(prefix)), None)

        with self._changed:
            self._changed.wait_for(lambda: found() or self._ended == 2, WAIT_SECONDS)
            code = found()
        check(code, "the program printed no pairing code")
        return code

    def terminate(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after SIGTERM")
        for reader in self._readers:
            reader.join()
        check(code == 0, "the program ended with exit code %d after SIGTERM" % code)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def rss_kib(self):
        """The program's resident memory."""
        with open("/proc/%d/status" % self.proc.pid) as status:
            return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))

    def cpu_seconds(self):
        """CPU time the program used so far, user and system."""
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def kill_and_show_log(program):
    """After a failure: the program is stopped and the end of its log goes to stderr."""
    program.kill()
    sys.stderr.write("--- the program's log ---\n" + "\n".join(program.log[-40:]) + "\n")


def test_main(script, run):
    """The entry of a test script taking the program's path: `run(binary, root)` in a temporary root
    of its own; a Failure ends the script with its words."""
    if len(sys.argv) != 2:
        sys.exit("usage: %s <path to dorvo>" % script)
    with tempfile.TemporaryDirectory(prefix="dorvo-%s-" % script.split("_")[0]) as root:
        try:
            run(sys.argv[1], os.path.realpath(root))
        except Failure as failure:
            sys.exit("FAIL: %s" % failure)
