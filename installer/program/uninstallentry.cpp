// The entry in the system's list of installed programs. It is no installation step: written once
// at the end of every installation and update, deleted by name by the uninstall and update walks.
#include "installer/program/uninstallentry.h"

#include <wx/log.h>

#include <vector>

#include "installer/enginehost.h"
#include "installer/program/programbase.h"

const wxChar kUninstallEntriesKey[] =
    wxT("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

long EstimatedSizeKb(uint64_t byteTotal) {
    const uint64_t kb = (byteTotal + 1023) / 1024;
    return static_cast<long>(kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : kb);
}

wxString QuotedCommandPath(const wxString& path) { return wxT("\"") + path + wxT("\""); }

bool InstallerProgramBase::WriteUninstallRegistration() {
    using Value = enginehost::EntryValue;
    std::vector<Value> values;
    auto text = [&values](const wxChar* name, const wxString& value) {
        values.push_back(Value{name, value, 0, false});
    };
    auto number = [&values](const wxChar* name, long value) {
        values.push_back(Value{name, wxString(), value, true});
    };
    text(wxT("DisplayName"), wxString::Format(wxT("%s %s"), GetEntryTitle(), GetDisplayVersion()));
    // Quoted, as the system's own entries are: the path holds blanks, and whoever runs the
    // entry's command splits it at blanks outside quotes.
    text(
        wxT("UninstallString"),
        QuotedCommandPath(GetInstallFolderFile(GetExecutableName(wxT("Uninstall"))).GetFullPath()));
    // The support page lies below the maker's home page, a setting of the product.
    text(wxT("HelpLink"), enginehost::MakerHomePage() + wxT("/support/"));
    wxFileName readMe;
    if (enginehost::FindReadMe(&readMe)) text(wxT("Readme"), readMe.GetFullPath());
    wxString version = GetDisplayVersion();
    if (enginehost::IsTestBuild()) version += wxT(" (Test build)");
    text(wxT("DisplayVersion"), version);
    text(wxT("Publisher"), wxT("Corvanel Ltd."));
    number(wxT("EstimatedSize"), EstimatedSizeKb(GetByteTotal()));
    number(wxT("NoModify"), 1L);
    number(wxT("NoRepair"), 1L);
    return enginehost::WriteEntryKey(
        IsForAllUsers(), kUninstallEntriesKey + GetProductString(kProductUninstallKey), values);
}

bool InstallerProgramBase::DeleteUninstallRegistration() {
    // An empty name would name the list of entries itself.
    if (GetProductString(kProductUninstallKey).empty()) return true;
    // A missing entry is deleted already.
    return enginehost::DeleteEntryKey(
        IsForAllUsers(), kUninstallEntriesKey + GetProductString(kProductUninstallKey));
}
