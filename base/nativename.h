// File names between wxString and the bytes the disk holds: the host's one mapping
// (winhost::FromFs and ToFs, platform/hostenv.h). Linux allows any bytes but "/" and NUL in a
// name, so a name found on the disk need not be UTF-8; such a name still reaches the file it
// names, and no text turns into bytes it doesn't stand for.
#pragma once

#include <wx/string.h>

#include <string>

wxString NativeNameToWx(const char* bytes);
std::string NativeNameBytes(const wxString& name);
