// The entry in the system's list of installed programs. It is no installation step: written once
// at the end of every installation and update, deleted by name by the uninstall and update walks.
#include "installer/program/uninstallentry.h"

#include <wx/log.h>

#include "framework/webaddress.h"
#include "installer/enginehost.h"
#include "installer/program/programbase.h"
#include "platform/regkey.h"

const wxChar kUninstallEntriesKey[] =
    wxT("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

namespace {

RegKey::StdKey EntryRoot(const InstallerProgramBase& program) {
    return program.IsForAllUsers() ? RegKey::HKLM : RegKey::HKCU;
}

}  // namespace

long EstimatedSizeKb(uint64_t byteTotal) {
    const uint64_t kb = (byteTotal + 1023) / 1024;
    return static_cast<long>(kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : kb);
}

wxString QuotedCommandPath(const wxString& path) { return wxT("\"") + path + wxT("\""); }

bool InstallerProgramBase::WriteUninstallRegistration() {
    RegKey key(EntryRoot(*this), kUninstallEntriesKey + GetProductString(kProductUninstallKey),
               RegKey::WOW64ViewMode_64);
    // The first value that can't be written tells why (a full disk, a read-only hive); the
    // others would only repeat it.
    if (!key.Create(true)) return false;
    bool ok = key.SetValue(wxT("DisplayName"),
                           wxString::Format(wxT("%s %s"), GetEntryTitle(), GetDisplayVersion()));
    // Quoted, as the system's own entries are: the path holds blanks, and whoever runs the
    // entry's command splits it at blanks outside quotes.
    ok = ok &&
         key.SetValue(wxT("UninstallString"),
                      QuotedCommandPath(
                          GetInstallFolderFile(GetExecutableName(wxT("Uninstall"))).GetFullPath()));
    // The support page lies below the maker's home page, a setting of the product.
    ok = ok && key.SetValue(wxT("HelpLink"), GetMakerWebAddresses().homePage + wxT("/support/"));
    wxFileName readMe;
    if (ok && enginehost::FindReadMe(&readMe))
        ok = key.SetValue(wxT("Readme"), readMe.GetFullPath());
    wxString version = GetDisplayVersion();
    if (enginehost::IsTestBuild()) version += wxT(" (Test build)");
    ok = ok && key.SetValue(wxT("DisplayVersion"), version);
    ok = ok && key.SetValue(wxT("Publisher"), wxString(wxT("Corvanel Ltd.")));
    ok = ok && key.SetValue(wxT("EstimatedSize"), EstimatedSizeKb(GetByteTotal()));
    ok = ok && key.SetValue(wxT("NoModify"), 1L);
    ok = ok && key.SetValue(wxT("NoRepair"), 1L);
    return ok;
}

bool InstallerProgramBase::DeleteUninstallRegistration() {
    // An empty name would name the list of entries itself.
    if (GetProductString(kProductUninstallKey).empty()) return true;
    // A missing entry is deleted already.
    RegKey key(EntryRoot(*this), kUninstallEntriesKey + GetProductString(kProductUninstallKey),
               RegKey::WOW64ViewMode_64);
    return key.DeleteSelf();
}
