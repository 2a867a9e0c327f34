"""What the desktop's own libraries make of the files an installation writes.

  desktop_clients.py load FILE...   GLib's desktop-app-info loader on every entry: one line
                                    "loaded <Name> | <icon>" or "refused <file>" per file
  desktop_clients.py exec FILE...   what GLib would run for every entry: one line
                                    "<Name> = <argument>|<argument>..." per file, each argument
                                    as the command line's parser gives it, "%%" undone
  desktop_clients.py launch FILE    `gio launch FILE` without a display, and what the program it
                                    started wrote on its output before it ended
  desktop_clients.py menu FILE      the XDG menu that FILE (an applications.menu) gives, as
                                    python3-xdg's menu parser reads it: one line per submenu
                                    ("menu <path> = <name from its directory entry>") and per
                                    entry ("entry <path> <desktop-file id> = <Name> | <Icon>")

Menus and entries are found through the XDG_* variables of the environment.
"""
import sys


def each_loaded(paths, show):
    """Calls show(info) for every entry GLib's desktop-app-info loader reads, and prints
    "refused <file>" for every other; 0 when every entry loaded."""
    import gi

    gi.require_version("Gio", "2.0")
    from gi.repository import Gio

    ok = True
    for path in paths:
        try:
            info = Gio.DesktopAppInfo.new_from_filename(path)
        except TypeError:  # the constructor answered NULL
            info = None
        if info is None:
            print("refused " + path)
            ok = False
        else:
            show(info)
    return 0 if ok else 1


def load(paths):
    def show(info):
        icon = info.get_icon()
        print("loaded %s | %s" % (info.get_name(), icon.to_string() if icon else "-"))

    return each_loaded(paths, show)


def execs(paths):
    from gi.repository import GLib

    def show(info):
        _, argv = GLib.shell_parse_argv(info.get_commandline())
        print("%s = %s" % (info.get_name(), "|".join(a.replace("%%", "%") for a in argv)))

    return each_loaded(paths, show)


def launch(path):
    import os
    import subprocess

    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    # The started program inherits the output: reading it to its end waits for the program.
    run = subprocess.run(["gio", "launch", path], env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=60)
    sys.stdout.write(run.stdout.decode())
    sys.stderr.write(run.stderr.decode())
    return run.returncode


def menu(path):
    import xdg.Menu

    def walk(node):
        for item in node.getEntries():
            if isinstance(item, xdg.Menu.Menu):
                directory = item.Directory.DesktopEntry.getName() if item.Directory else "-"
                print("menu %s = %s" % (item.getPath(), directory))
                walk(item)
            elif isinstance(item, xdg.Menu.MenuEntry):
                entry = item.DesktopEntry
                print("entry %s %s = %s | %s" % (node.getPath(), item.DesktopFileID,
                                                 entry.getName(), entry.getIcon()))

    walk(xdg.Menu.parse(path))
    return 0


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "load":
        sys.exit(load(sys.argv[2:]))
    if len(sys.argv) >= 2 and sys.argv[1] == "exec":
        sys.exit(execs(sys.argv[2:]))
    if len(sys.argv) == 3 and sys.argv[1] == "launch":
        sys.exit(launch(sys.argv[2]))
    if len(sys.argv) == 3 and sys.argv[1] == "menu":
        sys.exit(menu(sys.argv[2]))
    sys.exit(__doc__)
