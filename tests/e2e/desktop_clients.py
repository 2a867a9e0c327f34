"""What the desktop's own libraries make of the files an installation writes.

  desktop_clients.py load FILE...   GLib's desktop-app-info loader on every entry: one line
                                    "loaded <Name>" or "refused <file>" per file
  desktop_clients.py menu FILE      the XDG menu that FILE (an applications.menu) gives, as
                                    python3-xdg's menu parser reads it: one line per submenu
                                    ("menu <path> = <name from its directory entry>") and per
                                    entry ("entry <path> <desktop-file id> = <Name> | <Icon>")

Menus and entries are found through the XDG_* variables of the environment.
"""
import sys


def load(paths):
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
            print("loaded " + info.get_name())
    return 0 if ok else 1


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
    if len(sys.argv) == 3 and sys.argv[1] == "menu":
        sys.exit(menu(sys.argv[2]))
    sys.exit(__doc__)
