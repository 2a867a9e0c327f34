/*
 * Works out the identity of the emulated Windows host from environment variables, falling back to
 * system queries: the user database, the host name and the locale variables. The version is built
 * in layers: defaults first, then the family, then an explicit version, service pack and bitness.
 * The language code feeds the code page, and the code page feeds the wx encoding. A malformed
 * override is reported through WarnBadEnv and the earlier value is kept, so a typo never stops a
 * run.
 */
#include "platform/osinfo.h"

#include <pwd.h>
#include <unistd.h>
#include <wx/wxcrt.h>

#include <vector>

#include "platform/hostenv.h"

namespace winhost {

namespace {

// Matching ignores case because the text is lowered first, so "Off" reads as false. Empty keeps
// `fallback` silently; any other word, such as "2", warns and also keeps `fallback`.
bool ParseBool(const char* name, bool fallback) {
    wxString value = EnvText(name).Lower();
    if (value.empty()) return fallback;
    if (value == "1" || value == "yes" || value == "true" || value == "on") return true;
    if (value == "0" || value == "no" || value == "false" || value == "off") return false;
    WarnBadEnv(name, value, "1 or 0");
    return fallback;
}

}  // namespace

OsVersion GetOsVersionInfo() {
    OsVersion v;
    wxString family = EnvText("WINHOST_OS_FAMILY").Lower();
    if (family == "9x" || family == "win9x" || family == "windows9x") {
        // Windows 98 unless the version says otherwise. The 64-bit flag keeps its own default
        // (WINHOST_OS_64BIT), which the registry's views read as well.
        v.platformId = kPlatform9x;
        v.major = 4;
        v.minor = 10;
    } else if (!family.empty() && family != "nt" && family != "winnt" && family != "windowsnt") {
        WarnBadEnv("WINHOST_OS_FAMILY", family, "NT or 9x");
    }

    // Read after the family, so "5.0" overrides 9x's 4.10. "5" alone gives 5.0. Values are parsed
    // into locals first, so a bad text such as "5.x" leaves `v` unchanged.
    wxString version = EnvText("WINHOST_OS_VERSION");
    if (!version.empty()) {
        long major = 0, minor = 0;
        wxString majorText = version.BeforeFirst('.'), minorText = version.AfterFirst('.');
        if (majorText.ToLong(&major) && major >= 0 && major < 1000 &&
            (minorText.empty() || (minorText.ToLong(&minor) && minor >= 0 && minor < 1000))) {
            v.major = static_cast<int>(major);
            v.minor = static_cast<int>(minor);
        } else {
            WarnBadEnv("WINHOST_OS_VERSION", version, "major.minor, such as 5.0");
        }
    }
    if (const char* sp = std::getenv("WINHOST_OS_SERVICE_PACK")) v.servicePack = FromFs(sp);
    // The current value is the fallback, so 9x alone still reports 64-bit unless WINHOST_OS_64BIT
    // says otherwise.
    v.is64Bit = ParseBool("WINHOST_OS_64BIT", v.is64Bit);
    return v;
}

wxOperatingSystemId GetOsVersion(int* major, int* minor) {
    OsVersion v = GetOsVersionInfo();
    if (major) *major = v.major;
    if (minor) *minor = v.minor;
    // Any platform id other than NT reports as 9X.
    return v.platformId == kPlatformNT ? wxOS_WINDOWS_NT : wxOS_WINDOWS_9X;
}

bool IsPlatform64Bit() { return GetOsVersionInfo().is64Bit; }

wxString GetUserName() {
    if (const char* name = std::getenv("WINHOST_USER_NAME")) return FromFs(name);
    // sysconf may give -1 (no limit known), hence 16384. On ERANGE the buffer doubles, 16384 to
    // 32768 and so on, and stops growing at 1 MiB.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // A failed lookup or an empty name falls back to USER, then LOGNAME; if both are unset the
    // result is "".
    if (found && found->pw_name && *found->pw_name) return FromFs(found->pw_name);
    wxString user = EnvText("USER");
    return user.empty() ? EnvText("LOGNAME") : user;
}

wxString GetComputerName() {
    if (const char* name = std::getenv("WINHOST_COMPUTER_NAME")) return FromFs(name);
    long max = sysconf(_SC_HOST_NAME_MAX);
    // One byte more than the limit, zero-filled, and gethostname is given one byte less, so the
    // text stays terminated even if it is cut. The part after the first dot goes: "build01.lan"
    // becomes "build01".
    std::vector<char> buffer((max > 0 ? static_cast<size_t>(max) : 255) + 1, 0);
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) return wxString();
    return FromFs(buffer.data()).BeforeFirst('.');
}

wxString GetSystemLanguageCode() {
    wxString raw = EnvText("WINHOST_LANGUAGE");
    // Only a bad WINHOST_LANGUAGE is warned about; bad locale variables fall back to en_US
    // quietly.
    bool overridden = !raw.empty();
    if (!overridden) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            raw = EnvText(name);
            if (!raw.empty()) break;
        }
    }
    // Encoding and modifier are dropped, and a dash becomes an underscore: "de_DE.UTF-8@euro"
    // gives "de_DE", "pt-BR" gives "pt_BR".
    wxString code = raw.BeforeFirst('.').BeforeFirst('@');
    code.Replace("-", "_");
    if (code.empty() || code == "C" || code == "POSIX") return "en_US";
    wxString language = code.BeforeFirst('_'), region = code.AfterFirst('_');
    // The language must be two or three ASCII letters. The region may mix letters and digits, as
    // in "es_419".
    bool valid = language.length() >= 2 && language.length() <= 3;
    for (wxUniChar c : language) valid = valid && c.IsAscii() && wxIsalpha(c);
    for (wxUniChar c : region) valid = valid && c.IsAscii() && wxIsalnum(c);
    if (!valid) {
        if (overridden) WarnBadEnv("WINHOST_LANGUAGE", raw, "a language code such as de_DE");
        return "en_US";
    }
    // Case is normalised, so "DE_de" becomes "de_DE".
    return region.empty() ? language.Lower() : language.Lower() + "_" + region.Upper();
}

int CodePageForLanguage(const wxString& code) {
    wxString lower = code.Lower();
    lower.Replace("-", "_");
    wxString language = lower.BeforeFirst('_');
    wxString region = lower.AfterFirst('_');
    if (language == "ja") return 932;
    // The region is compared in lower case: zh_TW gives 950, while zh_CN or a bare "zh" gives 936.
    if (language == "zh") return region == "tw" || region == "hk" || region == "mo" ? 950 : 936;
    if (language == "ko") return 949;
    if (language == "th") return 874;
    static const char* const cyrillic[] = {"ru", "uk", "be", "bg", "mk", "kk", "ky", "mn", "tt"};
    for (const char* l : cyrillic)
        if (language == l) return 1251;
    static const char* const central[] = {"pl", "cs", "sk", "hu", "hr",
                                          "sl", "ro", "sq", "bs", "sr"};
    for (const char* l : central)
        if (language == l) return 1250;
    if (language == "el") return 1253;
    if (language == "tr" || language == "az") return 1254;
    if (language == "he" || language == "iw") return 1255;
    if (language == "ar" || language == "fa" || language == "ur") return 1256;
    if (language == "et" || language == "lv" || language == "lt") return 1257;
    if (language == "vi") return 1258;
    // Every language not listed above, English included, gets 1252.
    return 1252;
}

int GetAnsiCodePage() {
    wxString page = EnvText("WINHOST_CODEPAGE");
    if (!page.empty()) {
        long value = 0;
        // Zero, negatives, values above 65535 and non-numbers warn, and the page then comes from
        // the language.
        if (page.ToLong(&value) && value > 0 && value < 65536) return static_cast<int>(value);
        WarnBadEnv("WINHOST_CODEPAGE", page, "a code page number such as 932");
    }
    return CodePageForLanguage(GetSystemLanguageCode());
}

wxFontEncoding GetSystemEncoding() {
    switch (GetAnsiCodePage()) {
        case 874:
            return wxFONTENCODING_CP874;
        case 932:
            return wxFONTENCODING_CP932;
        case 936:
            return wxFONTENCODING_CP936;
        case 949:
            return wxFONTENCODING_CP949;
        case 950:
            return wxFONTENCODING_CP950;
        case 1250:
            return wxFONTENCODING_CP1250;
        case 1251:
            return wxFONTENCODING_CP1251;
        case 1252:
            return wxFONTENCODING_CP1252;
        case 1253:
            return wxFONTENCODING_CP1253;
        case 1254:
            return wxFONTENCODING_CP1254;
        case 1255:
            return wxFONTENCODING_CP1255;
        case 1256:
            return wxFONTENCODING_CP1256;
        case 1257:
            return wxFONTENCODING_CP1257;
        case 1258:
            return wxFONTENCODING_CP1258;
        case 65001:
            return wxFONTENCODING_UTF8;
        // Pages with no case here, such as 437 or 850, give wxFONTENCODING_SYSTEM.
        default:
            return wxFONTENCODING_SYSTEM;
    }
}

}  // namespace winhost
