// Shortcuts. The host's shortcut file is a freedesktop desktop entry; its extension is "desktop".
#pragma once

#include <wx/string.h>

namespace winhost {

// The extension of a shortcut file on this host, without the dot.
wxString ShortcutExtension();

// Writes a shortcut that starts `program` in `workingFolder` to the file `linkPath` (whose name,
// without its extension, becomes the entry's Name). A target that is no program (not ".exe",
// not executable) is a document: the entry is then a Link to its file:// address, which the
// desktop opens with the document's own application. The folder must exist; an existing file is
// replaced. The file appears whole or not at all. Returns whether it was written.
bool WriteShortcut(const wxString& linkPath, const wxString& program,
                   const wxString& workingFolder);

// What a shortcut file holds, for tests and readers: the values as written, unescaped.
struct ShortcutInfo {
    wxString name;
    wxString program;  // the program of the Exec line, or the document a Link points to
    wxString workingFolder;
};
bool ReadShortcut(const wxString& linkPath, ShortcutInfo* info);

// The Exec value that starts `program` without arguments: the path quoted and escaped by the
// rules of desktop entries (exposed for tests).
wxString DesktopExecValue(const wxString& program);

}  // namespace winhost
