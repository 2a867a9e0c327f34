/*
 * Builds a short report of the machine and turns it into the feedback page's address. The report
 * is the user name, the computer name, the version text and the display adapter lines read from
 * the registry, each cut to a byte limit and ended by LF. It is built once on first use and held
 * in a function-local static until ResetSystemReport clears it. BuildFeedbackUrlAt scrambles the
 * report with the given clock value and appends it, URL-encoded, after the product tag.
 */
#include "framework/feedback.h"

#include <wx/time.h>

#include "base/registrykey.h"
#include "base/scramble.h"
#include "base/sysinfo.h"
#include "framework/webaddress.h"
#include "platform/osinfo.h"

namespace {

const char kEnumPath[] = "HKLM\\SYSTEM\\CurrentControlSet\\Enum";
const char kClassPath[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\";
const char kOldClassPath[] = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Class";

// Tells a built report from a built but empty one, so an empty report is not rebuilt on every
// call.
bool reportBuilt = false;

Utf8String& Report() {
    static Utf8String report;
    return report;
}

Utf8String FromWx(const wxString& text) { return Utf8String(text.utf8_str().data()); }

// A value of an open key; "" when it is missing.
Utf8String Query(RegistryKey* key, const char* name) { return key->QueryString(name, ""); }

// The sub-key names of a key as full paths (path + "\" + name); nothing when it does not open.
void ListFullSubKeyPaths(const Utf8String& path, Utf8StringList& out) {
    RegistryKey* key = RegistryKey::Open(path.c_str());
    if (!key) return;
    ListSubKeyNames(key, out);
    key->Close();
    out.PrependToAll("\\");
    out.PrependToAll(path.c_str());
}

void AppendDriverDetails(Utf8String& out, const Utf8String& provider, const Utf8String& version,
                         const Utf8String& date) {
    if (provider.Length()) out += " (" + provider + ")";
    if (version.Length()) out += " v=" + version;
    if (date.Length()) out += " d=" + date;
}

}  // namespace

// Checks the first byte that would be dropped: if it is a continuation byte (10xxxxxx), the cut
// moves back until it is not. Example: "aé" is 61 C3 A9; with bytes 2, s[2] is A9, so cut becomes
// 1 and the result is "a".
Utf8String LeftAtCharBoundary(const Utf8String& text, uint32_t bytes) {
    if (text.Length() <= bytes) return text;
    const char* s = text.c_str();
    uint32_t cut = bytes;
    // Back up over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return text.Left(static_cast<int32_t>(cut));
}

void ListSubKeyNames(RegistryKey* key, Utf8StringList& names) {
    if (!key || !key->IsOpen()) return;
    int32_t count = key->GetSubKeyCount();
    for (int32_t i = 0; i < count; ++i)
        names.Add(key->GetSubKeyName(static_cast<uint32_t>(i)).c_str());
}

// Depth 2 from the Enum key walks three levels down and keeps only the third-level keys that have
// a "Control" sub-key. Keys above that level are never added themselves.
void CollectDeviceKeys(const char* path, Utf8StringList& list, int depth) {
    Utf8StringList names;
    ListFullSubKeyPaths(path, names);
    for (uint32_t i = 0; i < names.count; ++i) {
        const Utf8String& name = names.items[i];
        if (depth > 0) {
            CollectDeviceKeys(name.c_str(), list, depth - 1);
        } else if (RegistryKey* control = RegistryKey::Open((name + "\\Control").c_str())) {
            control->Close();
            list.Add(name.c_str());
        }
    }
}

Utf8String ScanDisplayDevices() {
    Utf8StringList instances;
    // Each key found is one device instance.
    CollectDeviceKeys(kEnumPath, instances, 2);
    Utf8String result;
    for (uint32_t i = 0; i < instances.count; ++i) {
        RegistryKey* key = RegistryKey::Open(instances.items[i].c_str());
        if (!key) continue;
        Utf8String cls = Query(key, "Class");
        Utf8String guid = Query(key, "ClassGUID");
        Utf8String desc = Query(key, "DeviceDesc");
        key->Close();
        // Only instances whose Class value contains "display" are listed. Their DeviceDesc starts
        // the line, even when it is empty.
        if (cls.Find("display", 0) < 0) continue;
        result += desc;
        // Without a ClassGUID the line holds the description alone.
        if (guid.Length()) {
            Utf8StringList drivers;
            ListFullSubKeyPaths(kClassPath + guid, drivers);
            for (uint32_t d = 0; d < drivers.count; ++d) {
                RegistryKey* driver = RegistryKey::Open(drivers.items[d].c_str());
                if (!driver) continue;
                // A driver key counts only when its DriverDesc equals the device's description.
                // Every matching key appends its details, so one line can carry several sets.
                if (Query(driver, "DriverDesc") == desc) {
                    Utf8String date = Query(driver, "DriverDate");
                    Utf8String provider = Query(driver, "ProviderName");
                    Utf8String version = Query(driver, "DriverVersion");
                    AppendDriverDetails(result, provider, version, date);
                }
                driver->Close();
            }
        }
        result += '\n';
    }
    return result;
}

// Reads the older layout, where each class key holds one sub-key per driver.
Utf8String ScanDisplayClasses() {
    RegistryKey* root = RegistryKey::Open(kOldClassPath);
    if (!root) return Utf8String();
    Utf8StringList names;
    ListSubKeyNames(root, names);
    root->Close();
    Utf8String result;
    for (uint32_t i = 0; i < names.count; ++i) {
        Utf8String path = Utf8String(kOldClassPath) + "\\" + names.items[i];
        RegistryKey* key = RegistryKey::Open(path.c_str());
        if (!key) continue;
        Utf8String cls = Query(key, "Class");
        Utf8StringList subs;
        ListSubKeyNames(key, subs);
        key->Close();
        // A class key without a Class value is judged by its own name.
        if (!cls.Length()) cls = names.items[i];
        if (cls.Find("display", 0) < 0) continue;
        for (uint32_t s = 0; s < subs.count; ++s) {
            RegistryKey* driver = RegistryKey::Open((path + "\\" + subs.items[s]).c_str());
            if (!driver) continue;
            result += driver->QueryString("DriverDesc", "??");
            AppendDriverDetails(result, Query(driver, "ProviderName"),
                                Query(driver, "DriverVersion"), Query(driver, "DriverDate"));
            result += '\n';
            driver->Close();
        }
    }
    return result;
}

Utf8String GetDisplayAdapterText() { return ScanDisplayDevices() + ScanDisplayClasses(); }

Utf8String GetWindowsVersionText() {
    winhost::OsVersion os = winhost::GetOsVersionInfo();
    // Major and minor are packed as major in the high 16 bits. Example: version 5.1 gives 0x50001,
    // which is the first value counted as XP.
    uint32_t v = static_cast<uint32_t>(os.major) * 65536 + static_cast<uint32_t>(os.minor);
    Utf8String text = "Win";
    if (os.platformId == winhost::kPlatformNT) {
        if (v >= 0x50001)
            text += "XP";
        else if (v == 0x50000)
            text += "2K";
        else
            text = "NT4";
    } else {
        if (v >= 0x4005A)
            text += "ME";
        else if (v >= 0x4000A)
            text += "98";
        else
            text += "95";
    }
    // The service pack is trimmed, cut to 50 bytes at a character boundary, and added only when
    // something remains.
    Utf8String pack = LeftAtCharBoundary(FromWx(os.servicePack).Replace().Trim(), 50);
    if (pack.Length()) text += " " + pack;
    return text;
}

const Utf8String& GetSystemReport() {
    if (!reportBuilt) {
        // Each field is cut by bytes, but never inside a character.
        Utf8String report = LeftAtCharBoundary(GetCurrentUserName(), 20);
        report += '\n';
        report += LeftAtCharBoundary(GetLocalComputerName(), 20);
        report += '\n';
        report += GetWindowsVersionText();
        report += '\n';
        // The adapter list is cut as a whole, so a cut can end in the middle of a line. The
        // version text is not cut here.
        report += LeftAtCharBoundary(GetDisplayAdapterText(), 200);
        report += '\n';
        Report() = report;
        reportBuilt = true;
    }
    return Report();
}

void ResetSystemReport() {
    Report() = Utf8String();
    reportBuilt = false;
}

wxString BuildFeedbackUrlAt(const wxString& product, uint32_t milliseconds) {
    const Utf8String& report = GetSystemReport();
    wxString tag = product;
    tag.Replace(" ", "_");
    // Length + 1 passes the terminating NUL to the scrambler as part of the data.
    Utf8String scrambled = ScrambleTextAt(report.c_str(), report.Length() + 1, milliseconds);
    return GetMakerWebAddresses().feedbackService + "/visit.php?feedback=" + EncodeUrlValue(tag) +
           "&MsgID=" + EncodeUrlValue(wxString::FromUTF8(scrambled.c_str()));
}

wxString BuildFeedbackUrl(const wxString& product) {
    // Only the low 32 bits of the UTC millisecond clock are used, so the address changes from call
    // to call.
    return BuildFeedbackUrlAt(product, static_cast<uint32_t>(wxGetUTCTimeMillis().GetLo()));
}
