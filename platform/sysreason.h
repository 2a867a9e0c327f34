// The system's reasons for a failure that the program can meet (a full disk, missing rights, a
// read-only or busy place, a file where a folder should be...), worded as the system's English
// words them: the source texts of their translations, so that a box can say the reason in the
// interface language.
#pragma once

#include <vector>

namespace winhost {

// The English wording of the reason for the error number (errno), or nullptr for a reason the
// program has no wording of. A full disk and a full quota read the same, as do missing rights
// and a forbidden operation, and a busy device and a busy program file.
const char* ReasonSourceText(int error);

// Every error number that has a wording, for tests.
std::vector<int> ReasonsWithText();

// The key a log record carries (wxLogRecordInfo's numeric value) when its line is the library's
// own English with the system's reason in it (a registry error with its code and the system's
// text): an interface in another language shows such a line beside its box, not in it, as it
// does wxWidgets' own wxLogSysError lines.
inline constexpr char kLibraryLineKey[] = "winhost.library_line";

}  // namespace winhost
