/*
 * Answers system questions as UTF-8 texts: the programs folder, the user and machine names, and
 * where a folder browser opens. Host values arrive as native names or wxString and are converted
 * on the way out. The browse callback applies BrowseFolderSelection's result to any wx folder
 * dialog.
 */
#include "base/sysinfo.h"

#include <wx/dirdlg.h>

#include <string>

#include "base/nativename.h"
#include "platform/hostfile.h"
#include "platform/osinfo.h"
#include "platform/shellfolders.h"

namespace {

Utf8String FromWx(const wxString& text) { return Utf8String(text.utf8_str().data()); }

}  // namespace

Utf8String GetProgramsMenuFolder() {
    std::string path = NativeNameBytes(winhost::GetShellFolderPath(winhost::kShellPrograms));
    if (path.empty()) return Utf8String();
    while (!path.empty() && path.back() == '/') path.pop_back();
    // Trailing slashes are stripped first, so exactly one ends the result: C:/Menu// gives
    // C:/Menu/.
    path += '/';
    return Utf8String(path.c_str());
}

bool FolderExists(const char* path) { return path && hostfile::FolderExists(path); }

Utf8String BrowseFolderSelection(const char* startPath) {
    if (!startPath || !*startPath) return Utf8String();
    std::string start(startPath);
    std::string selection;
    size_t end = 0;
    for (;;) {
        // Each pass takes the text before the next '/': for /usr/x where only /usr exists, the
        // prefixes are "" (the root, selecting /), /usr (selected) and /usr/x (stop), giving /usr.
        end = start.find('/', end);
        std::string prefix = start.substr(0, end);
        if (prefix.empty()) {
            // The text before a leading "/" is the root, which always exists.
            if (end != std::string::npos) selection = "/";
        } else if (FolderExists(prefix.c_str())) {
            selection = prefix;
        } else {
            break;
        }
        if (end == std::string::npos) break;
        ++end;
    }
    return Utf8String(selection.c_str());
}

int BrowseFolderCallback(wxWindow* window, unsigned message, intptr_t, const char* startPath) {
    if (message != kBrowseInitialized || !startPath || !*startPath) return 0;
    Utf8String selection = BrowseFolderSelection(startPath);
    if (selection.Length() == 0) return 0;
    // Any folder dialog: the system's own, or wxWidgets' generic one.
    if (auto* dialog = dynamic_cast<wxDirDialogBase*>(window))
        dialog->SetPath(NativeNameToWx(selection.c_str()));
    return 0;
}

Utf8String GetCurrentUserName() { return FromWx(winhost::GetUserName()); }

Utf8String GetLocalComputerName() { return FromWx(winhost::GetComputerName()); }
