#!/usr/bin/env python3
"""The program as a Wayland client of a headless Weston: its window is mapped with the desktop
entry's app id (so docks group it with the launcher), it draws, and a phone pairs with the code
the running copy shows.

A headless Weston has no keyboard, and Qt 6.4's Wayland client then crashes in its text-input
support; the test turns input methods off for the program (QT_IM_MODULE=none), which a desktop
session with a keyboard never needs. The client's protocol log (WAYLAND_DEBUG=client) is how the
test sees the window: Weston's headless backend shows nothing else.

Usage: wayland_window_test.py <path to dorvo> <path to fake_phone_tool>
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from phone_process import PhoneProcess, phone_test_main, running  # noqa: E402
from program_under_test import WAIT_SECONDS, Program, check  # noqa: E402

APP_ID = re.compile(r'xdg_toplevel@\d+\.set_app_id\("org\.dorvo\.Dorvo"\)')
CONFIGURED = re.compile(r'xdg_surface@\d+\.configure\(')
DRAWN = re.compile(r'wl_surface@\d+\.attach\(wl_buffer@\d+')


def start_weston(runtime):
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    env.pop("WAYLAND_DISPLAY", None)
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=dorvo-test", "--idle-time=0"],
                              env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    socket = os.path.join(runtime, "dorvo-test")
    deadline = time.monotonic() + WAIT_SECONDS
    while not os.path.exists(socket):
        check(weston.poll() is None, "weston ended at start")
        check(time.monotonic() < deadline, "weston made no socket")
        time.sleep(0.05)
    return weston


def wait_for_log(program, *patterns):
    def seen():
        return all(any(p.search(line) for line in program.log) for p in patterns)

    with program._changed:
        program._changed.wait_for(lambda: seen() or program._ended == 2, WAIT_SECONDS)
        return seen()


def run(binary, tool, root):
    runtime = os.path.join(root, "runtime")
    weston = start_weston(runtime)
    try:
        program = Program(binary, root, headless=False,
                          extra_env={"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "dorvo-test",
                                     "QT_IM_MODULE": "none", "WAYLAND_DEBUG": "client", "DISPLAY": None})
        with running(program) as phones:
            check(wait_for_log(program, APP_ID, CONFIGURED, DRAWN),
                  "no window was mapped and drawn with the app id org.dorvo.Dorvo")
            asked = subprocess.run([binary, "--data-dir", program.data_dir, "--instance-port", str(program.guard_port),
                                    "pairing-code", "--json"], env=program.env, capture_output=True,
                                   timeout=WAIT_SECONDS, stdin=subprocess.DEVNULL)
            check(asked.returncode == 0, "pairing-code failed: %s" % asked.stderr.decode("utf-8", "replace"))
            phone = PhoneProcess(tool, json.loads(asked.stdout)["code"], "Pixel Wayland")
            phones.append(phone)
            check(phone.pc_id, "the phone did not pair")
    finally:
        weston.terminate()
        weston.wait(WAIT_SECONDS)


if __name__ == "__main__":
    if not shutil.which("weston"):
        print("SKIP: weston is not installed")
        sys.exit(77)
    phone_test_main(__doc__.strip().splitlines()[-1], run, 2)
