// The product's copy steps, the folder steps they bring, and the architecture choice.
#include <wx/log.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/filesys.h"
#include "base/strlist.h"
#include "base/utf8string.h"
#include "installer/enginehost.h"
#include "installer/program/programbase.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/stepdatafilecopy.h"

namespace {

// Folders that already have a folder step in this run: the list in the order of the steps, and
// a set for the lookups (a large product has thousands of files in hundreds of folders).
wxArrayString g_dirStepFolders;
std::unordered_set<std::wstring> g_dirStepKeys;
// The folder path last handed to EnsureCreateDirStepForPath.
bool g_hasLastFolderPath = false;
wxString g_lastFolderPath;

enum class Answer { Unknown, No, Yes };
Answer g_has64BitBuild = Answer::Unknown;
Answer g_install64Bit = Answer::Unknown;

wxString FromUtf8(const Utf8String& text) { return wxString::FromUTF8(text.c_str()); }

Utf8String ToUtf8(const wxString& text) { return Utf8String(text.utf8_str().data()); }

// Whether a table name stays inside the folder it is installed into: a relative path whose
// every folder and file name is a plain name. "..", ".", empty names, a leading separator and a
// drive would put the file (and later its removal) somewhere else. "/" separates too, as the
// names are read in Windows form.
bool StaysInItsFolder(const wxString& name) {
    if (name.empty() || name.Find(wxT(':')) != wxNOT_FOUND) return false;
    const wchar_t* text = name.wc_str();
    const size_t length = name.length();
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < length && text[end] != L'\\' && text[end] != L'/') ++end;
        const size_t size = end - start;
        if (size == 0 || (size <= 2 && text[start] == L'.' && text[end - 1] == L'.')) return false;
        if (end == length) return true;
        start = end + 1;
    }
}

}  // namespace

void EnsureCreateDirStep(const wxFileName& folder) {
    const wxString key = folder.GetPath(wxPATH_GET_VOLUME);
    if (!g_dirStepKeys.insert(key.ToStdWstring()).second) return;
    g_dirStepFolders.Add(key);
    InstallerProgramBase* program = GetInstallerProgram();
    if (program) program->AddStep(new siCreateDirStep(folder));
}

void EnsureCreateDirStepForPath(const wxString& folderPath) {
    // The copy steps of one folder ask in a row; the first of them has already been answered.
    if (g_hasLastFolderPath && folderPath == g_lastFolderPath) return;
    g_hasLastFolderPath = true;
    g_lastFolderPath = folderPath;
    EnsureCreateDirStep(wxFileName::DirName(folderPath));
}

void ResetCreateDirStepList() {
    g_dirStepFolders.Clear();
    g_dirStepKeys.clear();
    g_hasLastFolderPath = false;
    g_lastFolderPath.clear();
}

void ResetArchitectureCache() {
    g_has64BitBuild = Answer::Unknown;
    g_install64Bit = Answer::Unknown;
}

bool HasCommonFolders() {
    int major = 0, minor = 0;
    if (!enginehost::IsWindows9x(major, minor)) return true;
    // Windows 98 and Me have them; Windows 95 doesn't.
    return major == 4 && minor >= 10;
}

bool InstallerProgramBase::AddPayloadCopySteps(const wxFileName& source, const wxFileName& target,
                                               bool recursive, int stripCount) {
    std::vector<wxString> names;
    const wxString mask = source.GetPath(wxPATH_GET_SEPARATOR, wxPATH_DOS) + wxT("*.*");
    if (!payloadFileSys) return false;

    bool listed = false;
    if (recursive) {
        // Every file at or below the folder, grouped by its folder: the folders in the order in
        // which the table first names them, the files of each in table order. One walk of the
        // table, however many folders it has.
        Utf8StringList files;
        payloadFileSys->List(files, ToUtf8(mask).c_str(), FileSys::kRecurse | FileSys::kKeepPrefix);
        if (files.count > 0) {
            listed = true;
            std::vector<std::vector<wxString>> groups;
            std::unordered_map<std::wstring, size_t> groupOf;
            for (uint32_t i = 0; i < files.count; ++i) {
                wxString name = FromUtf8(files.items[i]);
                const int cut = name.Find(wxT('\\'), true);
                const wxString folder = cut == wxNOT_FOUND ? wxString() : name.Left(cut + 1);
                auto found = groupOf.emplace(folder.Lower().ToStdWstring(), groups.size());
                if (found.second) groups.emplace_back();
                groups[found.first->second].push_back(std::move(name));
            }
            names.reserve(files.count);
            for (auto& group : groups) {
                for (wxString& name : group) names.push_back(std::move(name));
            }
        }
    }
    if (!listed) {
        Utf8StringList files;
        payloadFileSys->List(files, ToUtf8(mask).c_str(), 4);
        if (files.count == 0) return false;
        for (uint32_t j = 0; j < files.count; ++j) names.push_back(FromUtf8(files.items[j]));
    }

    const wxString programName = GetProductString(kProductDisplayName) + wxT(".exe");
    // The names come folder by folder: the source and target folders are made once per folder,
    // each file only puts its name into copies of them.
    bool haveFolder = false;
    wxString lastFolderPart;
    wxFileName sourceFolder, targetFolder;
    for (const wxString& name : names) {
        if (!StaysInItsFolder(name)) {
            wxLogError(wxT("%s"),
                       wxString::Format(
                           enginehost::Translate(wxT("The file '%s' of the program's file table ")
                                                     wxT("names a place outside its folder; it is ")
                                                         wxT("not installed.")),
                           enginehost::IsolateLeftToRight(name)));
            continue;
        }
        const int cut = name.Find(wxT('\\'), true);
        const wxString folderPart = cut == wxNOT_FOUND ? wxString() : name.Left(cut);
        const wxString lastComponent = cut == wxNOT_FOUND ? name : name.Mid(cut + 1);
        // The product's program is installed under the product's display name.
        const bool isProgram = name.StartsWith(wxT("Files\\App")) && name.EndsWith(wxT(".exe"));
        const wxString targetName = isProgram ? programName : lastComponent;

        if (!haveFolder || folderPart != lastFolderPart) {
            haveFolder = true;
            lastFolderPart = folderPart;
            sourceFolder.Assign(folderPart, wxEmptyString, wxPATH_DOS);
            targetFolder = target;
            wxFileName dirs = sourceFolder;
            for (int i = 0; i < stripCount && dirs.GetDirCount() > 0; ++i) dirs.RemoveDir(0);
            for (const wxString& dir : dirs.GetDirs()) targetFolder.AppendDir(dir);
        }
        // A name holds no separator of a Windows path here (the test above), so setting it
        // splits it into name and extension as a Windows path would.
        wxFileName sourcePath = sourceFolder;
        sourcePath.SetFullName(lastComponent);
        wxFileName targetPath = targetFolder;
        targetPath.SetFullName(targetName);

        AddStep(new siDataFileCopyStep(sourcePath, targetPath));
    }
    return true;
}

bool InstallerProgramBase::PayloadHas64BitBuild() {
    if (g_has64BitBuild == Answer::Unknown) {
        const bool has = payloadFileSys && payloadFileSys->DirExists(wxT("Files\\App64"));
        g_has64BitBuild = has ? Answer::Yes : Answer::No;
    }
    return g_has64BitBuild == Answer::Yes;
}

bool InstallerProgramBase::IsInstall64Bit() {
    if (g_install64Bit == Answer::Unknown) {
        bool answer;
        if (!PayloadHas64BitBuild()) {
            answer = false;
        } else if (GetForcedArchitecture() != 0) {
            answer = GetForcedArchitecture() == 64;
        } else {
            answer = enginehost::IsPlatform64Bit();
        }
        g_install64Bit = answer ? Answer::Yes : Answer::No;
    }
    return g_install64Bit == Answer::Yes;
}

bool InstallerProgramBase::ArchitectureDiffers() {
    return IsInstall64Bit() != enginehost::IsPlatform64Bit();
}

wxFileName InstallerProgramBase::GetProgramFilesFolder() {
    wxString path;
    if (IsInstall64Bit() && enginehost::ReadProgramFilesDir64(path)) {
        return wxFileName::DirName(path);
    }
    const wxFileName folder = enginehost::GetSpecialFolder(enginehost::kFolderProgramFiles);
    if (!folder.GetPath().empty()) return folder;
    // Without a usable value in the hive, the host's own folder for the build, as a new machine
    // has it: the default installation folder is never one below the current folder.
    path = enginehost::GetShellFolderPath(IsInstall64Bit() ? enginehost::kShellProgramFiles
                                                           : enginehost::kShellProgramFilesX86);
    return path.empty() ? wxFileName() : wxFileName::DirName(path);
}

namespace {
wxFileName ShellFolder(int csidl) {
    const wxString path = enginehost::GetShellFolderPath(csidl);
    if (path.empty()) return wxFileName();
    return wxFileName::DirName(path);
}
}  // namespace

wxFileName InstallerProgramBase::GetDesktopFolder() {
    const bool common = IsForAllUsers() && HasCommonFolders();
    return ShellFolder(common ? enginehost::kShellCommonDesktopDirectory
                              : enginehost::kShellDesktopDirectory);
}

wxFileName InstallerProgramBase::GetProgramsFolder() {
    const bool common = IsForAllUsers() && HasCommonFolders();
    return ShellFolder(common ? enginehost::kShellCommonPrograms : enginehost::kShellPrograms);
}

bool InstallerProgramBase::PayloadHasProgram() {
    if (!payloadFileSys) return false;
    Utf8StringList files;
    payloadFileSys->List(files, "Files\\App64\\*.*", 0);
    payloadFileSys->List(files, "Files\\App32\\*.*", 0);
    payloadFileSys->List(files, "Files\\App\\*.*", 0);
    for (uint32_t i = 0; i < files.count; ++i) {
        if (files.items[i].EndsWithNoCase(".exe")) return true;
    }
    return false;
}

bool InstallerProgramBase::PayloadHasHelp() {
    return payloadFileSys && payloadFileSys->FileExists(wxT("Files\\App\\Help\\index.html"));
}

wxArrayString InstallerProgramBase::GetInstallFolderSources() { return wxArrayString(); }

bool FindFileIgnoringCase(const wxFileName& folder, const wxString& name, wxFileName& path) {
    path = folder;
    path.SetFullName(name);
    if (enginehost::FileExists(path.GetFullPath())) return true;
    wxArrayString entries;
    if (!enginehost::FileNamesIn(folder.GetPath(), &entries)) return false;
    for (const wxString& entry : entries) {
        if (entry.CmpNoCase(name) == 0) {
            path.SetFullName(entry);
            return true;
        }
    }
    return false;
}

namespace {

// The installation folder's file at `relative` ("/" or "\" between folders).
wxFileName BelowFolder(const wxFileName& folder, const wxString& relative) {
    wxFileName file = folder;
    const wxArrayString parts = wxSplit(relative, wxT('/'), 0);
    for (size_t i = 0; i + 1 < parts.size(); ++i) file.AppendDir(parts[i]);
    file.SetFullName(parts.empty() ? wxString() : parts.Last());
    return file;
}

}  // namespace

bool InstallerProgramBase::FindInstalledFile(const wxArrayString& names, wxFileName* found) {
    const wxArrayString sources = payloadFileSys ? GetInstallFolderSources() : wxArrayString();
    for (const wxString& name : names) {
        wxString tableName = name;
        tableName.Replace(wxT("/"), wxT("\\"));
        // The last folder copied wins: its file replaces an earlier one of the same name.
        for (size_t i = sources.size(); i-- > 0;) {
            wxString source = sources[i];
            if (!source.EndsWith(wxT("\\"))) source += wxT("\\");
            if (!payloadFileSys->FileExists(source + tableName)) continue;
            // Looked up ignoring case: the file goes to the disk under the table's own spelling.
            const int cut = (source + tableName).Find(wxT('\\'), true);
            const wxString folder = (source + tableName).Left(cut + 1);
            Utf8StringList listed;
            payloadFileSys->List(listed, ToUtf8(folder + wxT("*.*")).c_str(), FileSys::kKeepPrefix);
            for (uint32_t j = 0; j < listed.count; ++j) {
                const wxString stored = FromUtf8(listed.items[j]);
                if (stored.CmpNoCase(source + tableName) != 0) continue;
                wxString relative = stored.Mid(source.length());
                if (!StaysInItsFolder(relative)) break;  // never installed
                relative.Replace(wxT("\\"), wxT("/"));
                if (found) *found = BelowFolder(GetInstallFolder(), relative);
                return true;
            }
        }
    }
    for (const wxString& name : names) {
        const wxFileName file = BelowFolder(GetInstallFolder(), name);
        wxFileName path;
        if (FindFileIgnoringCase(wxFileName::DirName(file.GetPath()), file.GetFullName(), path)) {
            if (found) *found = path;
            return true;
        }
    }
    return false;
}

wxString InstallerProgramBase::GetProgramIconFile(const wxFileName& program) {
    // Only a program of the installation folder has its icon brought by the table.
    wxFileName relative = program;
    const wxFileName folder = GetInstallFolder();
    if (folder.GetPath().empty() || !relative.MakeRelativeTo(folder.GetPath()) ||
        (relative.GetDirCount() > 0 && relative.GetDirs()[0] == wxT("..")))
        return wxString();
    wxArrayString names;
    for (const wxString& ext : enginehost::ProgramIconExtensions()) {
        wxFileName icon = relative;
        icon.SetExt(ext);
        names.Add(icon.GetFullPath(wxPATH_UNIX));
    }
    wxFileName found;
    return FindInstalledFile(names, &found) ? found.GetFullPath() : wxString();
}
