/*
 * Converts file names both ways through the host's filesystem mapping.
 */
#include "base/nativename.h"

#include "platform/hostenv.h"

wxString NativeNameToWx(const char* bytes) { return winhost::FromFs(bytes); }

std::string NativeNameBytes(const wxString& name) { return winhost::ToFs(name); }
