#!/usr/bin/env python3
"""The Debian package: built by CPack, unpacked into a scratch root, and its program run from there.

Usage:
  package_test.py build <build dir> <scratch dir>   make the .deb and check what it holds
  package_test.py run <scratch dir>                 unpack it and run the installed program headless
  package_test.py lintian <scratch dir>             check it with lintian (errors fail, warnings print)

The installed program runs with a home, data folder and single-instance port of its own, so it meets
neither the user's copy nor other tests running beside it.
"""

import glob
import hashlib
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import threading
import urllib.parse

WAIT_SECONDS = 120  # only a guard against a hung program; nothing is timed

INSTALLED = [
    "usr/bin/dorvo",
    "usr/lib/*dorvo/libdorvo_app.so",  # lib/dorvo or lib/<arch>/dorvo
    "usr/share/dorvo/tray/dorvo.ico",
    "usr/share/dorvo/fonts/Bricolage-800.woff2",
    "usr/share/applications/com.ostrel.Dorvo.desktop",
    "usr/share/metainfo/com.ostrel.Dorvo.metainfo.xml",
    "usr/share/icons/hicolor/scalable/apps/com.ostrel.Dorvo.svg",
    "usr/share/icons/hicolor/48x48/apps/com.ostrel.Dorvo.png",
    "usr/share/icons/hicolor/256x256/apps/com.ostrel.Dorvo.png",
    "usr/share/man/man1/dorvo.1.gz",
    "usr/share/doc/dorvo/copyright",
    "usr/share/doc/dorvo/changelog.gz",
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def package(scratch):
    return os.path.join(scratch, "dorvo.deb")


def build(build_dir, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    out = os.path.join(scratch, "cpack")
    subprocess.run(["cpack", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out],
                   check=True, stdout=subprocess.DEVNULL, timeout=600)
    made = glob.glob(os.path.join(out, "dorvo_*.deb"))
    check(len(made) == 1, "cpack made %s, not one dorvo_*.deb" % made)
    os.rename(made[0], package(scratch))

    fields = subprocess.run(["dpkg-deb", "-f", package(scratch), "Package", "Architecture", "Depends"],
                            check=True, capture_output=True, text=True).stdout
    print(fields)
    # dpkg-shlibdeps found the libraries the program links, with their versions.
    for library in ("libc6 (>=", "libqt6core6 (>=", "libqt6quick6 (>=", "libssl3 (>=", "libqrencode4 (>="):
        check(library in fields, "Depends lacks " + library)
    check("qml6-module-qtquick-controls" in fields, "Depends lacks the QML modules")

    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", package(scratch)], check=True, capture_output=True).stdout
    names = subprocess.run(["tar", "-t"], input=listing, check=True, capture_output=True).stdout.decode().split("\n")
    names = [name.removeprefix("./") for name in names]
    for pattern in INSTALLED:
        check(any(glob.fnmatch.fnmatch(name, pattern) for name in names), "the package lacks " + pattern)
    check(not any("/include/" in name or name.endswith(".a") for name in names), "the package holds build files")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def scratch_home(root):
    """A home with its own XDG folders, and an autostart entry left by a copy somewhere else."""
    home = os.path.join(root, "home")
    config = os.path.join(home, ".config")
    for folder in (config + "/autostart", home + "/.local/share", home + "/Downloads", root + "/runtime"):
        os.makedirs(folder, mode=0o700)
    with open(os.path.join(config, "user-dirs.dirs"), "w", encoding="utf-8") as f:
        f.write('XDG_DOWNLOAD_DIR="%s/Downloads"\n' % home)
    with open(os.path.join(config, "autostart", "dorvo.desktop"), "w", encoding="utf-8") as f:
        f.write('[Desktop Entry]\nType=Application\nName=Dorvo\nExec="/old/place/dorvo" --autostart\n')
    env = {key: value for key, value in os.environ.items()
           if key not in ("LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH")}
    env.update(HOME=home, XDG_CONFIG_HOME=config, XDG_DATA_HOME=home + "/.local/share",
               XDG_CACHE_HOME=home + "/.cache", XDG_STATE_HOME=home + "/.local/state",
               XDG_RUNTIME_DIR=root + "/runtime", QT_QPA_PLATFORM="offscreen")
    return env


class Program:
    """The installed `dorvo --headless`, its standard output and error read as they come."""

    def __init__(self, program, arguments, env):
        self.proc = subprocess.Popen([program] + arguments, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = []
        self.changed = threading.Condition()
        self.ended = 0
        self.readers = [threading.Thread(target=self._drain, args=(stream,), daemon=True)
                        for stream in (self.proc.stdout, self.proc.stderr)]
        for reader in self.readers:
            reader.start()

    def _drain(self, stream):
        for raw in stream:
            with self.changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.ended += 1
            self.changed.notify_all()

    def pairing_code(self):
        prefix = "Pairing code: "

        def found():
            return next((line[len(prefix):] for line in self.lines if line.startswith(prefix)), None)

        with self.changed:
            self.changed.wait_for(lambda: found() or self.ended == 2, WAIT_SECONDS)
            code = found()
        check(code, "the installed program printed no pairing code:\n" + "\n".join(self.lines))
        return dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(code).query))

    def terminate(self):
        self.proc.send_signal(signal.SIGTERM)
        code = self.proc.wait(WAIT_SECONDS)
        check(code == 0, "the installed program ended with %d after SIGTERM" % code)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def answers_https(port, fingerprint):
    """The program's HTTPS port presents the pinned certificate and answers a stranger with 401."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE  # self-signed: trust comes from the fingerprint
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT_SECONDS) as raw:
        with context.wrap_socket(raw) as tls:
            presented = hashlib.sha256(tls.getpeercert(binary_form=True)).hexdigest()
            check(presented == fingerprint, "the port presents another certificate")
            tls.sendall(b"GET /v1/fs/roots HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            reply = b""
            while b"\r\n" not in reply:
                piece = tls.recv(4096)
                if not piece:
                    break
                reply += piece
    status = reply.split(b"\r\n", 1)[0]
    check(status == b"HTTP/1.1 401 Unauthorized", "a stranger got %r" % status)


def run(scratch):
    root = os.path.join(scratch, "root")
    shutil.rmtree(root, ignore_errors=True)
    subprocess.run(["dpkg", "-x", package(scratch), root], check=True)
    program = os.path.join(root, "usr/bin/dorvo")
    library = glob.glob(os.path.join(root, "usr/lib/**/dorvo/libdorvo_app.so"), recursive=True)[0]
    env = scratch_home(os.path.join(scratch, "run"))
    guard = str(free_port())
    dorvo = Program(program, ["--headless", "--data-dir", os.path.join(scratch, "run/data"),
                              "--instance-port", guard], env)
    try:
        code = dorvo.pairing_code()
        with open("/proc/%d/maps" % dorvo.proc.pid, encoding="utf-8") as maps:
            check(library in maps.read(), "the program did not load its library from the installed place")
        answers_https(int(code["p"]), code["f"])

        # A second start finds the running copy, asks it to show itself and ends.
        second = subprocess.run([program, "--headless", "--data-dir", os.path.join(scratch, "run/second"),
                                 "--instance-port", guard], env=env, capture_output=True, timeout=WAIT_SECONDS)
        check(second.returncode == 0 and dorvo.proc.poll() is None, "a second start did not leave it to the first")

        with open(os.path.join(env["XDG_CONFIG_HOME"], "autostart", "dorvo.desktop"), encoding="utf-8") as f:
            entry = f.read().split("\n")
        check('Exec="%s" --autostart' % program in entry, "the autostart entry does not start the installed program")
        dorvo.terminate()
    finally:
        dorvo.kill()


def lintian(scratch):
    result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", package(scratch)],
                            capture_output=True, text=True, timeout=600)
    print(result.stdout + result.stderr)
    check(result.returncode == 0, "lintian found errors")


def main():
    try:
        mode = sys.argv[1]
        if mode == "build":
            build(sys.argv[2], sys.argv[3])
        elif mode == "run":
            run(sys.argv[2])
        elif mode == "lintian":
            lintian(sys.argv[2])
        else:
            raise Failure("unknown mode " + mode)
    except (Failure, subprocess.SubprocessError, OSError) as error:
        print("FAIL:", error)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
