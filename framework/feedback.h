// The address of the maker's feedback page, which carries a short system report (user, computer,
// Windows version, display adapters) in scrambled form.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "base/strlist.h"
#include "base/utf8string.h"

class RegistryKey;

// The feedback service's base address + "/visit.php?feedback=" + the product text with blanks as
// "_" + "&MsgID=" + the scrambled report (with its terminating NUL). Differs from call to call.
wxString BuildFeedbackUrl(const wxString& product);
// The same with the scrambler's clock given.
wxString BuildFeedbackUrlAt(const wxString& product, uint32_t milliseconds);

// The system report: four fields, each ending in LF. Built on first use, then kept for the run.
const Utf8String& GetSystemReport();
// Forgets the report, so that the next use builds it again (for tests).
void ResetSystemReport();

// "WinXP" for every NT from 5.1 on, "Win2K", "NT4", "WinME", "Win98", "Win95"; then a blank and
// the service pack ("SP3") when the system reports one.
Utf8String GetWindowsVersionText();
// One line per display adapter (newer registry layout first, then the older one).
Utf8String GetDisplayAdapterText();
Utf8String ScanDisplayDevices();
Utf8String ScanDisplayClasses();
// Appends the full paths of the device keys `depth` + 1 levels below `path` that have a "Control"
// sub-key.
void CollectDeviceKeys(const char* path, Utf8StringList& list, int depth);
void ListSubKeyNames(RegistryKey* key, Utf8StringList& names);
// The longest start of the text of at most `bytes` bytes that ends on a character boundary.
Utf8String LeftAtCharBoundary(const Utf8String& text, uint32_t bytes);
