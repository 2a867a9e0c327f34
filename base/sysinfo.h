// What the base library asks the system about the user and the machine, as UTF-8 texts.
#pragma once

#include <cstdint>

#include "base/utf8string.h"

class wxWindow;

// The user's Start-menu programs folder, ending in exactly one "/"; "" when the host has none.
Utf8String GetProgramsMenuFolder();

// Whether the path names a folder. A path whose last component holds wildcards ("*", "?")
// answers for its first match in the folder's listing.
bool FolderExists(const char* path);

// The folder-browser callback: on the initialisation message (kBrowseInitialized) with a start
// path, selects the deepest existing folder along that path in the browser window (a folder
// dialog, wxDirDialog or wxGenericDirDialog; other windows get nothing). Always returns 0.
constexpr unsigned kBrowseInitialized = 1;
int BrowseFolderCallback(wxWindow* window, unsigned message, intptr_t param, const char* startPath);

// The selection BrowseFolderCallback makes for a start path: the deepest folder along it whose
// every prefix exists ("/" for the root), walking one component at a time; "" when not even the
// first component exists.
Utf8String BrowseFolderSelection(const char* startPath);

// The names of the user and of the machine ("" when the system can't tell).
Utf8String GetCurrentUserName();
Utf8String GetLocalComputerName();
