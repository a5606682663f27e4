"""The window as a screen reader meets it: `dorvo` on a virtual display, read over the real
accessibility bus (AT-SPI) with Qt's bridge forced on.

With no phone paired the window shows the pairing view. It must expose at least eight named
controls, among them the window buttons, "Devices" and "Settings", and its heading as text; each
Tab moves the focus to a control not reached before. Then the fake phone of tests/support
(fake_phone_tool) pairs over HTTPS on loopback and the window shows the home screen: its controls
("Devices", "Settings", the Dorvo/Pro switch, "Choose files") are named, the phone's name is a
heading, its status a text, and Tab moves there too. Last, keys as a person types them: Ctrl+O
opens the file chooser on the home screen but not while the settings are open. What was read is
printed.

Needs Xvfb, dbus-run-session, at-spi2-core's bus launcher and python3-pyatspi; without one of
them the test is skipped (exit 77) and says which is missing.

usage: accessibility_bus_test.py <path to dorvo> <path to fake_phone_tool>
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
IN_SESSION = "DORVO_A11Y_SESSION"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SYSTEM_PYTHON = "/usr/bin/python3"
WAIT_SECONDS = 90  # only a guard against a window that never shows; nothing is timed
CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "link", "page tab", "list item"}
TEXT_ROLES = {"heading", "label", "static", "text"}


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def fail(why):
    sys.exit("FAIL: " + why)


def enter_session():
    """Runs this script again on a session bus of its own, under a Python that has pyatspi."""
    try:
        import pyatspi  # noqa: F401
        python = sys.executable
    except ImportError:
        if not os.path.exists(SYSTEM_PYTHON) or os.path.realpath(sys.executable) == os.path.realpath(SYSTEM_PYTHON):
            skip("python3-pyatspi is not installed")
        python = SYSTEM_PYTHON
        probe = subprocess.run([python, "-c", "import pyatspi"], capture_output=True)
        if probe.returncode != 0:
            skip("python3-pyatspi is not installed")
    for tool in ("dbus-run-session", "Xvfb"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    if not os.path.exists(BUS_LAUNCHER):
        skip("at-spi2-core's bus launcher is not installed")
    # The accessibility bus's socket lives in the runtime folder (~/.cache without one), one path
    # for every session of the user: a run ending beside this one would take this run's bus away.
    with tempfile.TemporaryDirectory(prefix="dorvo-a11y-runtime-") as runtime:
        env = dict(os.environ, **{IN_SESSION: "1", "XDG_RUNTIME_DIR": runtime})
        done = subprocess.run(["dbus-run-session", "--", python, os.path.abspath(__file__), *sys.argv[1:]],
                              env=env)
    sys.exit(done.returncode)


def start_display():
    """Xvfb on a display number it picks itself; returns the process and ":N"."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        skip("Xvfb did not start")
    return xvfb, ":" + number


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))


def start_program(binary, root, display):
    from program_under_test import Program
    return Program(binary, root, headless=False, extra_env={
        "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1", "WAYLAND_DISPLAY": None})


def walk(node, found, depth=0):
    if node is None or depth > 60:
        return
    try:
        found.append(node)
        for index in range(node.childCount):
            walk(node.getChildAtIndex(index), found, depth + 1)
    except Exception:  # a node that went away while read
        pass


def described(node):
    import pyatspi
    states = node.getState()
    return {"role": node.getRoleName(), "name": node.name or "",
            "focused": states.contains(pyatspi.STATE_FOCUSED), "showing": states.contains(pyatspi.STATE_SHOWING),
            "node": node}


def window_nodes(pid):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                found = []
                walk(app, found)
                return [described(node) for node in found]
        except Exception:
            continue
    return []


def named_controls(nodes):
    return [n for n in nodes if n["role"] in CONTROL_ROLES and n["name"].strip() and n["showing"]]


def wait_for_view(pid, view, names_shown, names_gone=()):
    """The window's nodes once controls of all `names_shown` and none of `names_gone` show."""
    deadline = time.monotonic() + WAIT_SECONDS
    nodes = []
    while time.monotonic() < deadline:
        nodes = window_nodes(pid)
        names = {n["name"] for n in named_controls(nodes)}
        if set(names_shown) <= names and not names & set(names_gone):
            return nodes
        time.sleep(0.5)
    fail("the window exposed no %s on the bus; it showed %d nodes: %s"
         % (view, len(nodes), ", ".join("%s '%s'" % (n["role"], n["name"]) for n in nodes[:40])))


def press_tab():
    import pyatspi
    pyatspi.Registry.generateKeyboardEvent(0xFF09, None, pyatspi.KEY_SYM)  # XK_Tab


def press_escape():
    import pyatspi
    pyatspi.Registry.generateKeyboardEvent(0xFF1B, None, pyatspi.KEY_SYM)  # XK_Escape


SETTINGS_CONTROL = "Let phones browse this PC"  # a switch of the settings only
CONTROL_KEYCODE = 37  # Control_L in the X server's default keyboard map


def press_with_control(keysym):
    import pyatspi
    pyatspi.Registry.generateKeyboardEvent(CONTROL_KEYCODE, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    pyatspi.Registry.generateKeyboardEvent(CONTROL_KEYCODE, None, pyatspi.KEY_RELEASE)


def shown_names(pid):
    return {n["name"] for n in named_controls(window_nodes(pid))}


def wait_until(test, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return True
        time.sleep(0.2)
    return test()


def focused(pid):
    return next((n for n in window_nodes(pid) if n["focused"] and n["role"] in CONTROL_ROLES), None)


def texts_of(nodes):
    return [n for n in nodes if n["role"] in TEXT_ROLES and n["name"].strip()]


def print_nodes(view, controls, texts):
    print("Named controls on the %s (%d):" % (view, len(controls)))
    for control in controls:
        print("  %-13s %s" % (control["role"], control["name"]))
    print("Texts (%d):" % len(texts))
    for text in texts:
        print("  %-13s %s" % (text["role"], text["name"]))


def tab_through(pid, most):
    """Presses Tab until the focus comes back to the first control reached or `most` controls were
    reached; fails when a press leaves no control focused or comes back to any other. The controls
    reached, in order."""
    reached = []
    for press in range(most + 1):
        press_tab()
        deadline = time.monotonic() + 10
        now = None
        while time.monotonic() < deadline:
            now = focused(pid)
            if now and (not reached or now["node"] != reached[-1]["node"]):
                break
            time.sleep(0.1)
        if now is None:
            fail("Tab press %d left no control with the focus" % (press + 1))
        if reached and now["node"] == reached[0]["node"]:
            break
        if any(now["node"] == earlier["node"] for earlier in reached):
            fail("Tab press %d came back to %s '%s'" % (press + 1, now["role"], now["name"]))
        reached.append(now)
        if len(reached) == most:
            break
    print("Tab reached, in order (%d):" % len(reached))
    for control in reached:
        print("  %-13s %s" % (control["role"], control["name"]))
    return reached


def check_pairing_view(pid):
    import pyatspi
    nodes = wait_for_view(pid, "pairing view", {"Devices", "Settings", "Copy code"})
    controls = named_controls(nodes)
    texts = texts_of(nodes)
    print_nodes("pairing view", controls, texts)
    names = {c["name"] for c in controls}
    if len(controls) < 8:
        fail("only %d named controls" % len(controls))
    missing = {"Minimise", "Maximise", "Close", "Devices", "Settings"} - names
    if missing:
        fail("no control named " + ", ".join(sorted(missing)))
    if not any(t["name"] == "Pair your phone." for t in texts):
        fail("the heading \"Pair your phone.\" is not exposed as text")

    # The keyboard goes to the window under the pointer on a display without a window manager.
    pyatspi.Registry.generateMouseEvent(700, 450, "abs")
    reached = tab_through(pid, len(controls))
    if len(reached) < 8:
        fail("Tab reached only %d controls" % len(reached))


def check_home(pid, phone_name):
    nodes = wait_for_view(pid, "home screen with %s paired" % phone_name, {"Choose files"}, {"Copy code"})
    controls = named_controls(nodes)
    texts = texts_of(nodes)
    print_nodes("home screen", controls, texts)
    missing = {"Devices", "Settings", "Dorvo", "Pro", "Choose files"} - {c["name"] for c in controls}
    if missing:
        fail("no control named " + ", ".join(sorted(missing)) + " on the home screen")
    if not any(t["role"] == "heading" and t["name"] == phone_name for t in texts):
        fail("the phone's name %r is not exposed as a heading" % phone_name)
    if not any(t["name"].startswith(("Online at ", "Not seen")) for t in texts):
        fail("the phone's status is not exposed as text")
    reached = tab_through(pid, 5)
    if len(reached) < 5:
        fail("Tab reached only %d controls on the home screen" % len(reached))


def check_shortcuts_wait_for_dialogs(pid):
    """Ctrl+O opens the file chooser on the home screen, but not while the settings are open."""
    chooser = "Cancel"  # a button of the file chooser only
    press_with_control(ord("o"))
    if not wait_until(lambda: chooser in shown_names(pid), 20):
        fail("Ctrl+O opened no file chooser on the home screen")
    press_escape()
    if not wait_until(lambda: chooser not in shown_names(pid), 20):
        fail("Escape did not close the file chooser")
    press_with_control(ord(","))
    if not wait_until(lambda: SETTINGS_CONTROL in shown_names(pid), 20):
        fail("Ctrl+, did not open the settings")
    press_with_control(ord("o"))
    if wait_until(lambda: chooser in shown_names(pid), 2):
        fail("Ctrl+O opened the file chooser behind the open settings")
    press_escape()
    if not wait_until(lambda: SETTINGS_CONTROL not in shown_names(pid), 20):
        fail("Escape did not close the settings")
    print("Ctrl+O opens the chooser on the home screen and waits while the settings are open")


def pairing_code(binary, program):
    from program_under_test import WAIT_SECONDS as PROGRAM_WAIT
    asked = subprocess.run([binary, "--data-dir", program.data_dir, "--instance-port", str(program.guard_port),
                            "pairing-code", "--json"], env=program.env, capture_output=True,
                           timeout=PROGRAM_WAIT, stdin=subprocess.DEVNULL)
    if asked.returncode != 0:
        fail("pairing-code failed: %s" % asked.stderr.decode("utf-8", "replace"))
    return json.loads(asked.stdout)["code"]


def wait_for_bus_launcher():
    """Returns once the launcher started above owns its name on the session bus. Asked before,
    the session bus starts a second launcher of its own; one of the two gives up and takes its
    accessibility bus with it, and whoever asked it reads nothing ("Couldn't get application list")."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        owned = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)),
                                  GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, -1, None)
        if owned.unpack()[0]:
            return
        time.sleep(0.1)
    fail("the accessibility bus launcher never took its name on the session bus")


def wait_for_registry():
    """Returns once the registry answers on the accessibility bus. It starts when first asked;
    asked here, it is up before the program's bridge registers the window with it."""
    import pyatspi
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        try:
            pyatspi.Registry.getDesktop(0).childCount
            return
        except Exception:
            time.sleep(0.2)
    fail("the accessibility registry never answered")


def run(binary, tool, root):
    xvfb, display = start_display()
    os.environ["DISPLAY"] = display
    # In a process group of its own: the bus it starts outlives it unless the group is ended.
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], start_new_session=True,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = phone = None
    try:
        wait_for_bus_launcher()
        wait_for_registry()
        from phone_process import PhoneProcess
        program = start_program(binary, root, display)
        check_pairing_view(program.proc.pid)
        phone = PhoneProcess(tool, pairing_code(binary, program), "Pixel")
        check_home(program.proc.pid, "Pixel")
        check_shortcuts_wait_for_dialogs(program.proc.pid)
        print("PASS")
    except SystemExit:
        if program is not None:
            from program_under_test import kill_and_show_log
            kill_and_show_log(program)  # what the program said, for a failure that only shows now and then
        raise
    finally:
        if phone is not None:
            phone.stop()
        if program is not None:
            program.kill()
        os.killpg(launcher.pid, signal.SIGTERM)
        launcher.wait()
        xvfb.kill()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: %s <path to dorvo> <path to fake_phone_tool>" % sys.argv[0])
    if os.environ.get(IN_SESSION) != "1":
        enter_session()
    with tempfile.TemporaryDirectory(prefix="dorvo-a11y-") as root:
        run(sys.argv[1], sys.argv[2], os.path.realpath(root))


if __name__ == "__main__":
    main()
