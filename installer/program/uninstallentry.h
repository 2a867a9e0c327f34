// The entry in the system's list of installed programs (the installation program's
// WriteUninstallRegistration and DeleteUninstallRegistration), and its pieces.
#pragma once

#include <wx/string.h>

#include <cstdint>

// The key of the entries, below HKLM or HKCU, in the 64-bit view.
extern const wxChar kUninstallEntriesKey[];
// "EstimatedSize": the byte total in whole kilobytes, rounded up (at most 0xFFFFFFFF).
long EstimatedSizeKb(uint64_t byteTotal);
// A program path as a command: in double quotes.
wxString QuotedCommandPath(const wxString& path);
