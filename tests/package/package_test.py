#!/usr/bin/env python3
"""The Debian package: built by CPack, unpacked into a scratch root, and its program run from there.

Usage:
  package_test.py build <build dir> <scratch dir>   make the .deb and check what it holds
  package_test.py run <scratch dir>                 unpack it and run the installed program headless
  package_test.py lintian <scratch dir>             check it with lintian (errors fail, warnings print)
  package_test.py unit <scratch dir>                check its systemd user unit with systemd-analyze
"""

import fnmatch
import glob
import hashlib
import os
import shutil
import socket
import ssl
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from program_under_test import WAIT_SECONDS, Failure, Program, check  # noqa: E402

INSTALLED = [
    "usr/bin/dorvo",
    "usr/lib/*dorvo/libdorvo_app.so",  # lib/dorvo or lib/<arch>/dorvo
    "usr/share/dorvo/tray/dorvo.ico",
    "usr/share/dorvo/fonts/Bricolage-800.woff2",
    "usr/share/applications/org.dorvo.Dorvo.desktop",
    "usr/share/metainfo/org.dorvo.Dorvo.metainfo.xml",
    "usr/share/icons/hicolor/scalable/apps/org.dorvo.Dorvo.svg",
    "usr/share/icons/hicolor/48x48/apps/org.dorvo.Dorvo.png",
    "usr/share/icons/hicolor/256x256/apps/org.dorvo.Dorvo.png",
    "usr/share/man/man1/dorvo.1.gz",
    "usr/share/doc/dorvo/copyright",
    "usr/share/doc/dorvo/changelog.gz",
    "usr/share/bash-completion/completions/dorvo",
    "usr/share/kio/servicemenus/dorvo-send.desktop",
    "usr/share/nemo/actions/dorvo-send.nemo_action",
    "usr/share/nautilus-python/extensions/dorvo_send.py",
    "usr/lib/systemd/user/dorvo.service",
]
SKIPPED = 77  # the exit status CTest reports as a skipped test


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

    fields = subprocess.run(["dpkg-deb", "-f", package(scratch), "Package", "Architecture", "Depends", "Suggests"],
                            check=True, capture_output=True, text=True).stdout
    print(fields)
    check("Suggests: python3-nautilus" in fields, "the Nautilus extension's host is not suggested")
    # dpkg-shlibdeps found the libraries the program links, with their versions.
    for library in ("libc6 (>=", "libqt6core6 (>=", "libqt6quick6 (>=", "libssl3 (>=", "libqrencode4 (>="):
        check(library in fields, "Depends lacks " + library)
    # The QML modules the screens load at run time; Qt's own file chooser needs the folder model.
    for module in ("qml6-module-qtquick-controls", "qml6-module-qtquick-dialogs", "qml6-module-qt-labs-folderlistmodel"):
        check(module in fields, "Depends lacks " + module)
    check("qt6-wayland" in fields, "Depends lacks the Wayland platform plugin")

    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", package(scratch)], check=True, capture_output=True).stdout
    names = subprocess.run(["tar", "-t"], input=listing, check=True, capture_output=True).stdout.decode().split("\n")
    names = [name.removeprefix("./") for name in names]
    for pattern in INSTALLED:
        check(any(fnmatch.fnmatch(name, pattern) for name in names), "the package lacks " + pattern)
    check(not any("/include/" in name or name.endswith(".a") for name in names), "the package holds build files")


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

    # An autostart entry left by a copy somewhere else; the program points it at itself.
    home = os.path.join(scratch, "run")
    shutil.rmtree(home, ignore_errors=True)
    autostart = os.path.join(home, "config", "autostart", "dorvo.desktop")
    os.makedirs(os.path.dirname(autostart))
    with open(autostart, "w", encoding="utf-8") as f:
        f.write('[Desktop Entry]\nType=Application\nName=Dorvo\nExec="/old/place/dorvo" --autostart\n')

    # Nothing may lead the installed program back to the build tree.
    unset = {key: None for key in ("LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH")}
    dorvo = Program(program, home, extra_env=dict(unset, QT_QPA_PLATFORM="offscreen"))
    try:
        code = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(dorvo.pairing_code()).query))
        with open("/proc/%d/maps" % dorvo.proc.pid, encoding="utf-8") as maps:
            check(library in maps.read(), "the program did not load its library from the installed place")
        answers_https(int(code["p"]), code["f"])

        # A second start finds the running copy, asks it to show itself and ends.
        second = subprocess.run([program, "--headless", "--data-dir", os.path.join(home, "second"),
                                 "--instance-port", str(dorvo.guard_port)],
                                env=dorvo.env, capture_output=True, timeout=WAIT_SECONDS)
        check(second.returncode == 0 and dorvo.proc.poll() is None, "a second start did not leave it to the first")

        # The installed program's commands reach the running copy.
        devices = subprocess.run([program, "--data-dir", dorvo.data_dir, "--instance-port", str(dorvo.guard_port),
                                  "devices", "--json"], env=dorvo.env, capture_output=True, timeout=WAIT_SECONDS)
        check(devices.returncode == 0 and devices.stdout.strip() == b'{\n  "devices": []\n}',
              "dorvo devices answered %d %r %r" % (devices.returncode, devices.stdout, devices.stderr))

        with open(autostart, encoding="utf-8") as f:
            entry = f.read().split("\n")
        check('Exec="%s" --autostart' % program in entry, "the autostart entry does not start the installed program")
        dorvo.terminate()
    except BaseException:
        dorvo.kill()
        sys.stderr.write("--- the program's log ---\n" + "\n".join(dorvo.log[-40:]) + "\n")
        raise


def lintian(scratch):
    result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", package(scratch)],
                            capture_output=True, text=True, timeout=600)
    print(result.stdout + result.stderr)
    check(result.returncode == 0, "lintian found errors")


def unit(scratch):
    """The user unit as installed, checked by systemd-analyze with its program at the unpacked place."""
    analyze = shutil.which("systemd-analyze")
    if not analyze:
        print("SKIP: systemd-analyze is not installed here")
        return SKIPPED
    root = os.path.join(scratch, "unit-root")
    shutil.rmtree(root, ignore_errors=True)
    subprocess.run(["dpkg", "-x", package(scratch), root], check=True)
    with open(os.path.join(root, "usr/lib/systemd/user/dorvo.service"), encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    for line in ("ExecStart=dorvo --headless", "Restart=on-failure", "KillSignal=SIGTERM", "WantedBy=default.target"):
        check(line in lines, "the unit lacks " + line)
    # systemd finds "dorvo" on its own search path (/usr/bin once installed); here it is in the scratch root.
    checked = os.path.join(scratch, "unit-check")
    os.makedirs(os.path.join(checked, "runtime"), mode=0o700, exist_ok=True)
    unit_file = os.path.join(checked, "dorvo.service")
    with open(unit_file, "w", encoding="utf-8") as f:
        f.write(text.replace("ExecStart=dorvo ", "ExecStart=%s " % os.path.join(root, "usr/bin/dorvo")))
    result = subprocess.run([analyze, "verify", "--user", "--man=no", unit_file], capture_output=True, text=True,
                            env=dict(os.environ, XDG_RUNTIME_DIR=os.path.join(checked, "runtime")), timeout=120)
    print(result.stdout + result.stderr)
    check(result.returncode == 0 and "dorvo.service" not in result.stderr, "systemd-analyze verify found problems")
    return 0


def main():
    try:
        mode = sys.argv[1]
        if mode == "build":
            build(sys.argv[2], sys.argv[3])
        elif mode == "run":
            run(sys.argv[2])
        elif mode == "lintian":
            lintian(sys.argv[2])
        elif mode == "unit":
            return unit(sys.argv[2])
        else:
            raise Failure("unknown mode " + mode)
    except (Failure, subprocess.SubprocessError, OSError) as error:
        print("FAIL:", error)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
