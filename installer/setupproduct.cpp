// The product definition of this setup.
#include "installer/setupproduct.h"

#include <cwctype>

#include "base/datafilesys.h"
#include "base/diskfilesys.h"
#include "base/orufile.h"
#include "base/utf8string.h"
#include "framework/language.h"
#include "installer/enginehost.h"
#include "installer/program/steplocalfilecopy.h"

const wxChar kSetupFullName[] = wxT("Tessaline Amber 8");
const wxChar kSetupMaker[] = wxT("Corvanel");
const wxChar kSetupVersion[] = wxT("8.1.0");

namespace {
const void* g_table = nullptr;
size_t g_tableLength = 0;
wxString g_displayName;
}  // namespace

wxString GetSetupDisplayName() { return g_displayName; }
void SetSetupDisplayName(const wxString& name) { g_displayName = name; }

wxString SetupTitleName() { return wxString(kSetupFullName) + wxT(" Setup"); }

// Only the last character counts: "8.1.0" ends in 0 and is a release, while "8.1.1" ends in 1 and
// is a test build. An empty version or one ending in a non-digit is never a test build.
bool IsTestVersion(const wxString& version) {
    if (version.empty()) return false;
    const wxChar last = version.Last();
    return std::iswdigit(static_cast<wint_t>(last)) && ((last - wxT('0')) % 2) == 1;
}

void SetProgramFileTable(const void* table, size_t length) {
    g_table = table;
    g_tableLength = length;
}

bool MyProgramSetup::InitProgram() {
    SetDiskFileSys(CreateDiskFileSys());
    if (!GetPayloadFileSys() && g_table)
        SetPayloadFileSys(CreateDataFileSys(g_table, g_tableLength));
    SetProductString(kProductFullName, kSetupFullName);
    // The full name becomes the display name only when nothing set one before InitProgram, so a
    // name set earlier survives.
    if (GetSetupDisplayName().empty()) SetSetupDisplayName(kSetupFullName);
    SetProductString(kProductDisplayName, GetSetupDisplayName());
    // When ArchitectureDiffers() holds, the uninstall key name gets a suffix: " (32-bit)" on a
    // 64-bit platform, " (64-bit)" otherwise. The two builds therefore keep separate entries.
    wxString keyName = GetSetupDisplayName();
    if (ArchitectureDiffers())
        keyName += enginehost::IsPlatform64Bit() ? wxT(" (32-bit)") : wxT(" (64-bit)");
    SetProductString(kProductUninstallKey, keyName);
    SetProductString(kProductMaker, kSetupMaker);
    SetVersionText(kSetupVersion);
    // Read under the name the installation wrote its settings under, architecture suffix
    // included: the other build's installation is not this one.
    SetScope(enginehost::IsInstalledForAllUsers(keyName) ? kScopeAllUsers : kScopeCurrentUser);
    return true;
}

wxArrayString MyProgramSetup::GetInstallFolderSources() {
    wxArrayString sources;
    sources.Add(wxT("Files\\App"));
    sources.Add(IsInstall64Bit() ? wxT("Files\\App64") : wxT("Files\\App32"));
    // The language's own files: those of the whole code ("de_DE"), else of its language ("de"),
    // else the English ones.
    const wxString code = GetLanguageCode();
    FileSys* payload = GetPayloadFileSys();
    // The first of the three folders found in the payload is added, so at most one language folder
    // is used: for "de_DE" the folders tried are "de_DE\Files\App", "de\Files\App" and then
    // "en\Files\App".
    for (const wxString& each : {code, code.Left(2), wxString(wxT("en"))}) {
        const wxString folder =
            each.empty() ? wxString(wxT("Files\\App")) : each + wxT("\\Files\\App");
        if (payload && payload->DirExists(folder)) {
            sources.Add(folder);
            break;
        }
    }
    return sources;
}

void MyProgramSetup::CreateProductSteps() {
    const wxFileName folder = GetInstallFolder();
    for (const wxString& source : GetInstallFolderSources()) {
        // The source's own folders are not repeated below the installation folder.
        const int strip = static_cast<int>(source.Freq(wxT('\\'))) + 1;
        AddPayloadCopySteps(wxFileName(source + wxT("\\"), wxPATH_DOS), folder, true, strip);
    }
    // The running setup program is copied last, into the installation folder, as its uninstaller.
    AddStep(new siLocalFileCopyStep(enginehost::GetProgramPath(),
                                    GetInstallFolderFile(GetExecutableName(wxT("Uninstall")))));
}

wxString MyProgramSetup::GetEulaText() {
    FileSys* payload = GetPayloadFileSys();
    if (!payload) return wxString();
    // The suffix is "_" plus the language code, upper-cased, for example "_DE_DE". Its first three
    // characters give "_DE", so the full code is tried first, then the language alone, then the
    // plain file.
    const wxString suffix = (wxT("_") + GetLanguageCode()).Upper();
    const wxString candidates[] = {
        wxT("Files\\Internal\\Eula") + suffix + wxT(".txt"),
        wxT("Files\\Internal\\Eula") + suffix.Left(3) + wxT(".txt"),
        wxT("Files\\Internal\\Eula.txt"),
    };
    wxString found;
    for (const wxString& name : candidates) {
        if (payload->FileExists(name)) {
            found = name;
            break;
        }
    }
    if (found.empty()) return wxString();
    OruFile* file = payload->Open(found);
    if (!file) return wxString();
    wxString text;
    // Each line gets a "\n", so the text ends in a line feed even when the file's last line lacks
    // one.
    while (!file->IsEof()) {
        const Utf8String line = file->ReadLine();
        text += wxString::FromUTF8(line.c_str());
        text += wxT("\n");
    }
    file->UnmapAndClose();
    return text;
}
