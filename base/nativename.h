// File names between wxString and the bytes the disk holds. Linux allows any bytes but "/" and
// NUL in a name, so a name found on the disk need not be UTF-8. Such a name must still reach the
// file it names: bytes that are not UTF-8 stand for themselves in the wxString (as characters of
// a private-use range) and turn back into the same bytes. UTF-8 names convert as UTF-8.
#pragma once

#include <wx/string.h>

#include <string>

wxString NativeNameToWx(const char* bytes);
std::string NativeNameBytes(const wxString& name);
