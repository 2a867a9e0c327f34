// Small helpers the host modules share: environment variables and file-system texts.
#pragma once

#include <wx/string.h>

#include <string>

namespace winhost {

// Value of an environment variable as text; "" when it is unset or empty.
wxString EnvText(const char* name);

// A file-system byte text as wxString and back. Linux allows any bytes but "/" and NUL in a
// name, so a name need not be UTF-8, and it must still reach the file it names: UTF-8 converts as
// UTF-8, and each byte that is no part of UTF-8 (0x80 to 0xFF) stands for itself as the code
// point U+100000 + byte and turns back into the same byte (the UTF-8 form of those code points
// is read as bytes too, so any name comes back as its own bytes). Nothing else turns into a byte: a
// text holding U+100000 to U+10007F keeps them as characters (4 bytes of UTF-8 each), so that
// no text turns into "/" or ".." on the disk.
wxString FromFs(const char* bytes);
std::string ToFs(const wxString& text);
// Whether a byte text is UTF-8 (null and "" are).
bool IsUtf8Name(const char* bytes);
// Makes wxWidgets' file functions (wxConvFileName) convert names as FromFs and ToFs do; wxWidgets
// sets its own converter while it starts, so this is called once it has.
void UseNativeNamesForFiles();

// Writes a one-line warning about a bad environment value to standard error, once per variable
// and process.
void WarnBadEnv(const char* name, const wxString& value, const char* expected);

// Unsets each language variable of the environment (LANGUAGE, LANG, LC_*) whose value is no
// UTF-8, with a warning: the toolkit's image loader takes the language names as UTF-8 and
// aborts the process on any other (the first image of a window). Called before the toolkit
// starts, so the programs the run starts get the same environment.
void DropLanguageVariablesNotUtf8();

}  // namespace winhost
