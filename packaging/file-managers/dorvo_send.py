"""Nautilus: "Send to Phone" on the context menu of files and folders, handing them to Dorvo.

Installed to share/nautilus-python/extensions; needs the nautilus-python bindings.
"""

import subprocess

from gi.repository import GObject, Nautilus


def send_command(paths):
    """The command that sends these paths; "--" keeps a name that starts with "-" a path."""
    return ["dorvo", "send", "--"] + list(paths)


def local_paths(files):
    paths = []
    for item in files:
        location = item.get_location()
        path = location.get_path() if location is not None else None
        if path is None:  # a place that is not on this computer's disks
            return []
        paths.append(path)
    return paths


class DorvoSendExtension(GObject.GObject, Nautilus.MenuProvider):
    def _send(self, _menu, paths):
        # No shell: the names go to the program exactly as they are.
        subprocess.Popen(send_command(paths), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)

    def get_file_items(self, *args):
        # Nautilus 43 passes the files alone; older versions pass the window first.
        files = args[-1]
        paths = local_paths(files)
        if not paths:
            return []
        item = Nautilus.MenuItem(name="DorvoSendExtension::SendToPhone", label="Send to Phone",
                                 tip="Send the selected items to your phone with Dorvo")
        item.connect("activate", self._send, paths)
        return [item]
