#!/usr/bin/env python3
"""The "Send to Phone" entries of the file managers, run as their file managers run them.

Each entry's command (the desktop entry's action, Dolphin's service menu, Nemo's action, and the
Nautilus extension loaded with a stand-in for the Nautilus module) is run on a selection holding a
name with spaces and one that starts with a dash. `dorvo` on the PATH is the built program pointed
at a headless copy of its own, and the fake phone of tests/support must receive every file.

Usage: file_manager_entries_test.py <path to dorvo> <path to fake_phone_tool> <packaging folder>
"""

import configparser
import importlib
import os
import py_compile
import shlex
import subprocess
import sys
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from phone_process import PhoneProcess, phone_test_main, running  # noqa: E402
from program_under_test import WAIT_SECONDS, Program, check  # noqa: E402


def entry_groups(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys keep their case
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser


def expand(exec_line, paths):
    """An Exec line with %F replaced by the paths, one argument each, as the launchers do."""
    words = shlex.split(exec_line)
    check(words.count("%F") == 1, "Exec does not take the selection as %F: " + exec_line)
    at = words.index("%F")
    return words[:at] + list(paths) + words[at + 1:]


def desktop_commands(packaging):
    main = entry_groups(os.path.join(packaging, "org.dorvo.Dorvo.desktop"))
    dolphin = entry_groups(os.path.join(packaging, "file-managers", "dorvo-send.dolphin.desktop"))
    nemo = entry_groups(os.path.join(packaging, "file-managers", "dorvo-send.nemo_action"))
    check("application/octet-stream" in main["Desktop Entry"]["MimeType"], "the desktop entry takes no files")
    check(dolphin["Desktop Entry"]["Actions"].rstrip(";") == "sendToPhone", "Dolphin's menu has no action")
    check(nemo["Nemo Action"]["Selection"] == "notnone" and "any" in nemo["Nemo Action"]["Extensions"],
          "Nemo's action is not offered for every selection")
    return {
        "open with": main["Desktop Entry"]["Exec"],
        "desktop action": main["Desktop Action send"]["Exec"],
        "dolphin": dolphin["Desktop Action sendToPhone"]["Exec"],
        "nemo": nemo["Nemo Action"]["Exec"],
    }


class StandIn:
    """What the extension meets of Nautilus and GObject, recording the menu items it makes."""

    def __init__(self):
        self.items = []
        stand_in = self

        class MenuItem:
            def __init__(self, **properties):
                self.properties, self.handlers = properties, []
                stand_in.items.append(self)

            def connect(self, signal, handler, *data):
                self.handlers.append((signal, handler, data))

            def activate(self):
                for signal, handler, data in self.handlers:
                    if signal == "activate":
                        handler(self, *data)

        nautilus = types.ModuleType("gi.repository.Nautilus")
        nautilus.MenuProvider = type("MenuProvider", (), {})
        nautilus.MenuItem = MenuItem
        gobject = types.ModuleType("gi.repository.GObject")
        gobject.GObject = type("GObject", (), {})
        repository = types.ModuleType("gi.repository")
        repository.Nautilus, repository.GObject = nautilus, gobject
        gi = types.ModuleType("gi")
        gi.repository = repository
        sys.modules.update({"gi": gi, "gi.repository": repository, "gi.repository.Nautilus": nautilus,
                            "gi.repository.GObject": gobject})


class FileInfo:
    def __init__(self, path):
        self.path = path

    def get_location(self):
        return types.SimpleNamespace(get_path=lambda: self.path)


def nautilus_extension(packaging, paths):
    """Loads the extension as Nautilus would and activates its item; the command it ran."""
    source = os.path.join(packaging, "file-managers", "dorvo_send.py")
    py_compile.compile(source, doraise=True)
    stand_in = StandIn()
    sys.path.insert(0, os.path.dirname(source))
    extension = importlib.import_module("dorvo_send")
    provider = extension.DorvoSendExtension()
    check(provider.get_file_items([FileInfo(None)]) == [], "the extension offers to send a remote place")
    items = provider.get_file_items([FileInfo(p) for p in paths])
    check(len(items) == 1 and items[0].properties["label"] == "Send to Phone", "the extension's menu: %s" % items)
    # Nautilus before 43 passes the window first.
    check(len(provider.get_file_items(object(), [FileInfo(p) for p in paths])) == 1,
          "the extension fails with the older call")
    ran = []
    real_popen = subprocess.Popen

    def recording_popen(command, **options):
        ran.append(command)
        return real_popen(command, **options)

    extension.subprocess.Popen = recording_popen
    items[0].activate()
    extension.subprocess.Popen = real_popen
    check(ran == [["dorvo", "send", "--"] + list(paths)], "the extension ran %s" % ran)


def run(binary, tool, packaging, root):
    selection = []
    for name in ("a photo.jpg", "-starts-with-dash.txt"):
        path = os.path.join(root, "selection", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(name.encode() * 100)
        selection.append(path)

    program = Program(binary, root)
    with running(program) as phones:
        phone = PhoneProcess(tool, program.pairing_code(), "Pixel")
        phones.append(phone)
        # `dorvo` as the file managers find it: on the PATH, here talking to the test's own copy.
        bin_dir = os.path.join(root, "bin")
        os.makedirs(bin_dir)
        wrapper = os.path.join(bin_dir, "dorvo")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexec %s --data-dir %s --instance-port %d "$@"\n'
                    % (shlex.quote(binary), shlex.quote(program.data_dir), program.guard_port))
        os.chmod(wrapper, 0o755)
        env = dict(program.env, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        os.environ["PATH"] = env["PATH"]
        os.environ.update({k: v for k, v in env.items() if k.startswith(("HOME", "XDG_"))})

        landed = 0
        for what, exec_line in desktop_commands(packaging).items():
            command = expand(exec_line, selection)
            check(command[0] == "dorvo", what + " does not run dorvo: " + exec_line)
            done = subprocess.run(command, env=env, capture_output=True, timeout=WAIT_SECONDS)
            check(done.returncode == 0, "%s: exit status %d: %s" % (what, done.returncode, done.stderr.decode()))
            landed += len(selection)
            phone.wait_for("landed ", landed)
        nautilus_extension(packaging, selection)
        landed += len(selection)
        phone.wait_for("landed ", landed)
        names = [line[len("landed "):] for line in phone.seen("landed ")]
        check(sorted(names[:2]) == sorted(os.path.basename(p) for p in selection) and len(names) == 10,
              "the phone got %s" % names)


if __name__ == "__main__":
    phone_test_main(__doc__.strip().splitlines()[-1], run, 3)
