// Small helpers the host modules share: environment variables and file-system texts.
#pragma once

#include <wx/string.h>

#include <string>

namespace winhost {

// Value of an environment variable as text; "" when it is unset or empty.
wxString EnvText(const char* name);

// Whether an environment variable is set to a non-empty value.
bool EnvIsSet(const char* name);

// A file-system byte text as wxString and back, with the converter wxWidgets uses for file names.
wxString FromFs(const char* bytes);
std::string ToFs(const wxString& text);

// Writes a one-line warning about a bad environment value to standard error, once per variable
// and process.
void WarnBadEnv(const char* name, const wxString& value, const char* expected);

}  // namespace winhost
