// Shortcuts. The host's shortcut file is a freedesktop desktop entry; its extension is "desktop".
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

namespace winhost {

// The extension of a shortcut file on this host, without the dot.
wxString ShortcutExtension();

// Writes a shortcut that starts `program` in `workingFolder` to the file `linkPath` (whose name,
// without its extension, becomes the entry's Name). Every shortcut is an application entry with
// an icon: for a program `programIcon` when given (the product's own icon file, which the
// installation may not have put in place yet), else ShortcutIcon. A target that is no program
// (not ".exe", not executable) is a document: the entry then opens it with the desktop's opener,
// "xdg-open" with the document as its one argument. The folder must exist; an existing file is
// replaced. The file appears whole or not at all. An entry in a programs folder or below it (a
// menu entry) is a plain file (0666 less the umask, 0644 for all users), any other (the
// desktop's) executable (0755, less the umask for one user): desktops start only executable
// entries on the desktop. With a `root` (a folder that holds the link's folder, such as the
// desktop or a programs folder), the link's folder is reached from the root without following a
// symbolic link: a link on the way makes nothing, with `throughLink` set, as the uninstall would
// refuse to remove the entry through it. A link at the entry's own place is replaced. A shortcut
// in a program group (a folder below a programs folder) also brings the group's submenu up to
// date (UpdateProgramGroupMenu). A program, folder or icon whose path isn't UTF-8, or a link
// whose name (and path below the root) isn't, makes nothing (errno EILSEQ): no entry or menu
// can name it. Returns whether the entry was written.
bool WriteShortcut(const wxString& linkPath, const wxString& program, const wxString& workingFolder,
                   const wxString& programIcon = wxString(), const wxString& root = wxString(),
                   bool* throughLink = nullptr);

// The extensions of a program's own icon file, which a product installs beside the program under
// the program's name, in the order they are preferred: "svg", "png", "xpm".
wxArrayString ProgramIconExtensions();

// The Icon of an entry for `target`: for a program, an icon file that the product installs
// beside it under the program's name (".svg", ".png" or ".xpm"), else
// "application-x-executable"; for a document, the icon-naming name of its kind: "help-browser"
// for a web page in a "Help" folder, "text-html" for another web page, "image-x-generic" for an
// image, "text-x-generic" for anything else.
wxString ShortcutIcon(const wxString& target);

// A program group is a folder below the user's or all users' programs folder; desktop menus see
// it as a submenu (a submenu for each of its levels) through a merged menu file and a directory
// entry per level, in the menu places of the same scope (docs/host.md). This writes them to
// list the desktop entries the folder holds now, or removes them when it holds none (or is
// gone), so that undoing the group's last shortcut removes its submenu. Any other folder is left
// alone. Below the XDG configuration and data folders (or the machine's) nothing is written or
// removed through a symbolic link. False when a file could not be written or removed.
bool UpdateProgramGroupMenu(const wxString& folder);
// The files of the submenu of the program group `folder` (its merged menu file and the
// directory entries of its levels) that UpdateProgramGroupMenu writes or removes; none for a
// folder that is no program group.
wxArrayString ProgramGroupMenuFiles(const wxString& folder);
// Removes what killed runs left of their writes of the shortcut at `linkPath` (its temporary
// files beside it), for the undo that removes the shortcut.
void RemoveShortcutLeftovers(const wxString& linkPath);
// The paths of the files that RemoveShortcutLeftovers would remove now for each of `linkPaths`;
// the same for a program group's menu file, written and removed the same way.
wxArrayString ShortcutLeftovers(const wxArrayString& linkPaths);

// Whether the applications' desktop entries (in the XDG data folders) that open `mimeType` with
// `program` run it in a terminal (Terminal=true): true when at least one does and none runs it
// without. A program that needs a terminal must never be started without one: it would have no
// window and nothing to read from.
bool DesktopEntryNeedsTerminal(const wxString& mimeType, const wxString& program);

// What a shortcut file holds, for tests and readers: the values as written, unescaped.
struct ShortcutInfo {
    wxString name;
    wxString program;  // the program the entry starts, or the document it opens
    bool isDocument = false;
    wxString workingFolder;
    wxString icon;
};
bool ReadShortcut(const wxString& linkPath, ShortcutInfo* info);

// The Exec value that starts `program` without arguments: the path quoted and escaped by the
// rules of desktop entries, after "nice -n 0" when it holds "%" (launchers look for the first
// word before they undo "%%"); exposed for tests.
wxString DesktopExecValue(const wxString& program);
// The Exec value that opens `document` with the desktop's opener, the path quoted likewise.
wxString DocumentExecValue(const wxString& document);

}  // namespace winhost
