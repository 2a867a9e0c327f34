// Identity of the emulated Windows host: family, version, bitness, names, language, code page.
// Every item comes from the environment of the Linux machine and can be overridden (WINHOST_OS_*,
// WINHOST_USER_NAME, ...; see docs/host.md), so a run can pretend to be Windows 2000, 9x, a 32-bit
// system or a Japanese one. Nothing is cached: each call reads the environment again.
#pragma once

#include <wx/fontenc.h>
#include <wx/platinfo.h>
#include <wx/string.h>

namespace winhost {

// Platform ids as the system's own version query reports them.
enum PlatformId { kPlatform9x = 1, kPlatformNT = 2 };

struct OsVersion {
    PlatformId platformId = kPlatformNT;
    int major = 10;
    int minor = 0;
    wxString servicePack;  // "" or a text such as "Service Pack 3"
    bool is64Bit = true;
};

// The host's version; defaults NT 10.0, 64-bit, no service pack.
OsVersion GetOsVersionInfo();

// Shaped after wxGetOsVersion: wxOS_WINDOWS_NT or wxOS_WINDOWS_9X; major and minor may be null.
wxOperatingSystemId GetOsVersion(int* major = nullptr, int* minor = nullptr);

// Shaped after wxIsPlatform64Bit.
bool IsPlatform64Bit();

// Login name of the user running the program ("" when none can be found).
wxString GetUserName();

// The machine's name: the host name up to its first dot ("" when none can be found).
wxString GetComputerName();

// The system language as a canonical code such as "de_DE" (language, underscore, region when
// known). A "C" or "POSIX" locale reads as "en_US", as a Windows system always has a language.
wxString GetSystemLanguageCode();

// The ANSI code page that a Windows system with that language uses (1252, 932, ...).
int GetAnsiCodePage();

// The ANSI code page as a wxWidgets encoding (wxFONTENCODING_CP1252 for 1252, ...), shaped after
// wxLocale::GetSystemEncoding; wxFONTENCODING_SYSTEM for a page wxWidgets does not name.
wxFontEncoding GetSystemEncoding();

// The code page a language code implies ("ja_JP" 932, "zh_TW" 950, "ru_RU" 1251, else 1252).
int CodePageForLanguage(const wxString& code);

}  // namespace winhost
