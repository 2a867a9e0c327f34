// The engine's adapter onto the framework and the host layer.
#include "installer/enginehost.h"

#include <wx/config.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/nativename.h"
#include "framework/app.h"
#include "framework/browser.h"
#include "framework/config.h"
#include "framework/dialogutil.h"
#include "framework/fileutil.h"
#include "framework/language.h"
#include "framework/specialfolders.h"
#include "framework/translation.h"
#include "framework/webaddress.h"
#include "installer/pages/finished.h"
#include "installer/setupproduct.h"
#include "installer/wizard.h"
#include "platform/exitnow.h"
#include "platform/hostbeneath.h"
#include "platform/hostenv.h"
#include "platform/hostfile.h"
#include "platform/hostpaths.h"
#include "platform/laterclose.h"
#include "platform/msgbox.h"
#include "platform/osinfo.h"
#include "platform/ownedtemp.h"
#include "platform/process.h"
#include "platform/regkey.h"
#include "platform/shellfolders.h"
#include "platform/shortcut.h"

namespace enginehost {

wxString MakerName() { return kSetupMaker; }

bool IsTestBuild() { return IsTestVersion(); }

bool FindReadMe(wxFileName* path) { return ::FindReadMe(path); }

wxString Translate(const wxString& english) { return ::Translate(english); }

wxString IsolateLeftToRight(const wxString& text) { return ::IsolateLeftToRight(text); }

// The LogBesideTheBox object lives only for this one log call. wxLogSysError adds the system's own
// message for the error number, for example ENOENT, after the quoted path.
void LogReasonBesideTheBox(int error, const wxString& path) {
    LogBesideTheBox besideTheBox;
    wxLogSysError(static_cast<long>(error), wxT("'%s'"), path);
}

wxString SystemReason(int error, const wxString& path) { return SystemReasonForBox(error, path); }

// Example: "Could not copy the file." with the reason "No space left" gives "Could not copy the
// file. (No space left)"; with an empty reason the sentence comes back unchanged.
wxString WithReason(const wxString& sentence, const wxString& reason) {
    return reason.empty() ? sentence : sentence + wxT(" (") + reason + wxT(")");
}

// An empty PathFit falls through to ShortenPathToFit with a null window; the cast gives nullptr
// the wxWindow* type that this call takes.
wxString FitPath(const PathFit& fit, const wxFileName& path, const wxString& format) {
    if (fit) return fit(path, format);
    return ::ShortenPathToFit(path, static_cast<wxWindow*>(nullptr), format);
}

// A null window yields an empty PathFit, so FitPath takes its no-window branch. The lambda keeps
// only the pointer, so the window must still exist whenever the fit is called.
PathFit FitToWindow(wxWindow* window) {
    if (!window) return PathFit();
    return [window](const wxFileName& path, const wxString& format) {
        return ::ShortenPathToFit(path, window, format);
    };
}

bool AskYesNo(const wxString& message, wxWindow* parent, const wxString& caption) {
    return ::AskYesNo(message, parent, caption);
}

bool AskRetryCancel(const wxString& message, const wxString& caption) {
    return winhost::RetryCancelBox(message, caption);
}

void ExitProcessNow(int code) { winhost::ExitProcessNow(code); }

wxString WizardTitle() { return ::WizardTitle(); }

bool MakeDirPath(const wxFileName& folder) { return ::MakeDirPath(folder); }

void SetSharedModes(bool shared) { hostfile::SetSharedModes(shared); }
namespace {
// The folder of the last removal, kept open: an uninstall removes its entries one folder after
// another.
std::unique_ptr<hostfile::Beneath> g_removalRoot;
// Records whether g_removalRoot was opened with the root followed; a call that asks the other way
// reopens the folder.
bool g_removalFollowsRoot = false;

// Drops trailing slashes but keeps a lone "/": "/opt/app//" becomes "/opt/app", and "/" stays "/".
// With this, a root and an entry compare equal by bytes however they were typed.
std::string Bytes(const wxString& path) {
    std::string bytes = NativeNameBytes(path);
    while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
    return bytes;
}

// Asked of the entry of exactly this name: a find would take "*" or "?" in the last part as a
// mask and could answer for another entry.
bool IsLink(const std::string& path) {
    hostfile::EntryIdentity entry;
    // An empty path is never taken as a link; follow=false asks about the entry itself, not what
    // it points to.
    return !path.empty() && hostfile::IdentifyEntry(path, false, &entry) && entry.isLink;
}

// The symbolic link on the way from `top` to the entry `relative` below it (the entry's own place
// left out: a link there is removed as a link); `path` when there is none.
wxString LinkOnTheWay(const std::string& top, bool followRoot, const std::string& relative,
                      const wxString& path) {
    // When the root is not to be followed, a link at the root itself is reported before any folder
    // below it.
    if (!followRoot && IsLink(top)) return NativeNameToWx(top.c_str());
    // A root of "/" becomes empty so the joined places do not start with "//".
    std::string folder = top == "/" ? std::string() : top;
    // Checks each prefix that ends before a slash. For top "/srv" and relative "a/b/c" it tests
    // "/srv/a" and then "/srv/a/b"; "c" is never tested, because a link there is removed as a
    // link.
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        const std::string place = folder + "/" + relative.substr(0, slash);
        if (IsLink(place)) return NativeNameToWx(place.c_str());
    }
    return path;
}
}  // namespace

bool CannotExist(int error) { return hostfile::CannotExist(error); }

// The next RemoveEntryBelow call then opens its root afresh.
void ForgetRemovalRoot() {
    g_removalRoot.reset();
    g_removalFollowsRoot = false;
}

void WaitForRemovedFiles() { hostfile::WaitForLaterCloses(); }

EntryRemoval RemoveEntryBelow(const wxString& root, bool followRoot, const wxString& path,
                              bool folder, wxString* link) {
    const std::string top = Bytes(root);
    // The open folder is reused only when both the root's bytes and followRoot match the last
    // call; otherwise it is replaced, and the old one is closed.
    if (!g_removalRoot || g_removalRoot->Root() != top || g_removalFollowsRoot != followRoot) {
        g_removalRoot.reset(new hostfile::Beneath(top, followRoot));
        g_removalFollowsRoot = followRoot;
    }
    std::string relative;
    const std::string entry = Bytes(path);
    // An entry equal to the root leaves `relative` empty. Any other path that Relative cannot
    // place below the root is refused untouched, and the path itself is reported as the link.
    if (entry != top && !g_removalRoot->Relative(entry, &relative)) {
        if (link) *link = path;
        return kEntryRefused;
    }
    hostfile::Beneath::Removal result;
    // The root itself can only be removed as a folder (an empty relative path); asking to remove
    // it as a file counts as kFailed.
    if (relative.empty()) {
        result = folder ? g_removalRoot->RemoveFolder(std::string()) : hostfile::Beneath::kFailed;
    } else {
        result =
            folder ? g_removalRoot->RemoveFolder(relative) : g_removalRoot->RemoveFile(relative);
    }
    switch (result) {
        case hostfile::Beneath::kRemoved:
            return kEntryRemoved;
        case hostfile::Beneath::kAbsent:
            return kEntryAbsent;
        case hostfile::Beneath::kRefused:
            // Only a refusal searches for the link on the way, and it does so after the refusal,
            // so the reported place is what stands there now.
            if (link) *link = LinkOnTheWay(top, followRoot, relative, path);
            return kEntryRefused;
        case hostfile::Beneath::kNotEmpty:
            return kEntryNotEmpty;
        // Any host result not listed above, including kFailed, becomes kEntryFailed.
        default:
            return kEntryFailed;
    }
}

bool MakeFoldersBelow(const wxString& root, const wxString& path, bool* throughLink) {
    *throughLink = false;
    const std::string top = Bytes(root);
    const std::string entry = Bytes(path);
    // The root is made with links followed, because its place is the user's choice; only the part
    // below it is made without following links.
    if (!::MakeDirPath(wxFileName::DirName(root))) return false;
    if (entry == top) return true;
    hostfile::Beneath below(top, true);
    std::string relative;
    // A path that does not lie below the root fails with throughLink still false.
    if (!below.Relative(entry, &relative)) return false;
    if (below.MakeFolders(relative)) return true;
    *throughLink = errno == ELOOP;
    return false;
}

wxString LinkBelow(const wxString& root, const wxString& path) {
    const std::string top = Bytes(root);
    std::string relative;
    // A path that is not below the root is returned as it stands.
    if (!hostfile::Beneath(top, true).Relative(Bytes(path), &relative)) return path;
    return LinkOnTheWay(top, true, relative, path);
}

bool IsSymbolicLink(const wxFileName& folder) {
    return IsLink(Bytes(folder.GetPath(wxPATH_GET_VOLUME)));
}

bool ReadWholeFile(const wxString& path, uint64_t limit, const std::function<char*(size_t)>& place,
                   size_t* size) {
    const int fd = hostfile::Open(NativeNameBytes(path), false, hostfile::kOpenExisting);
    if (fd < 0) return false;
    // The length comes from a seek to the end (whence 2), followed by a seek back to the start
    // (whence 0). The limit and SIZE_MAX are checked before `place` is called, so a file that is
    // too long gets no buffer at all.
    const int64_t length = hostfile::Seek(fd, 0, 2);
    bool read = length >= 0 && static_cast<uint64_t>(length) <= limit &&
                static_cast<uint64_t>(length) <= SIZE_MAX && hostfile::Seek(fd, 0, 0) == 0;
    if (read) {
        const size_t bytes = static_cast<size_t>(length);
        char* buffer = place(bytes);
        for (size_t done = 0; read && done < bytes;) {
            // Each read is capped at 1 GiB so that it fits the 32-bit count. A 3.5 GiB file reads
            // as three 1 GiB chunks and then one 0.5 GiB chunk; the first short read ends the
            // loop.
            const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes - done, 1u << 30));
            read = hostfile::Read(fd, buffer + done, chunk) == chunk;
            done += chunk;
        }
        // `*size` is set only when every byte was read; the descriptor is closed on every path
        // after a successful open.
        if (read) *size = bytes;
    }
    hostfile::Close(fd);
    return read;
}

bool ReplaceWhole(const wxString& path, const std::string& bytes, int* error) {
    return hostfile::ReplaceWhole(NativeNameBytes(path), bytes, error);
}

bool CanReplaceWhole(const wxString& path, int* error) {
    return hostfile::CanReplaceWhole(NativeNameBytes(path), error);
}

void RemoveReplaceLeftovers(const wxString& path) {
    hostfile::RemoveReplaceLeftovers(NativeNameBytes(path));
}

wxArrayString ReplaceLeftovers(const wxString& path) {
    wxArrayString paths;
    for (const std::string& each : hostfile::ReplaceLeftovers(NativeNameBytes(path)))
        paths.Add(NativeNameToWx(each.c_str()));
    return paths;
}

bool RemoveIfUnheld(const wxString& path) { return hostfile::RemoveIfUnheld(winhost::ToFs(path)); }

// The host's temporary-file object is made at once, so `file` is never null in Create or LetGo.
OwnedTempFile::OwnedTempFile() : file(new hostfile::OwnedTemp()) {}

OwnedTempFile::~OwnedTempFile() = default;

wxString OwnedTempFile::Create(const wxString& prefix) {
    // The file is made with mode 0600; failure gives an empty path.
    if (!file->Create(winhost::ToFs(prefix), 0600)) return wxString();
    return winhost::FromFs(file->Path().c_str());
}

// After Keep, destroying `file` leaves the file where it is.
void OwnedTempFile::LetGo() { file->Keep(); }

void PrefetchMapped(const void* address, uint64_t length) {
    hostfile::PrefetchMapped(address, length);
}

bool IdentifyEntry(const wxString& path, bool follow, std::pair<uint64_t, uint64_t>* id,
                   bool* isLink) {
    hostfile::EntryIdentity entry;
    if (!hostfile::IdentifyEntry(NativeNameBytes(path), follow, &entry)) return false;
    *id = std::make_pair(entry.device, entry.number);
    if (isLink) *isLink = entry.isLink;
    return true;
}

bool StampFile(const wxString& path, FileStamp* stamp) {
    hostfile::EntryIdentity entry;
    if (!hostfile::IdentifyEntry(NativeNameBytes(path), true, &entry)) return false;
    *stamp = {entry.device, entry.number, entry.size, static_cast<uint64_t>(entry.modified),
              static_cast<uint64_t>(entry.changed)};
    return true;
}

// These checks fail the build if the engine's numbers drift from the framework's or the host's;
// that is what lets GetSpecialFolder and GetShellFolderPath pass their argument straight through.
static_assert(int{kFolderTemp} == ::kFolderTemp && int{kFolderWindows} == ::kFolderWindows &&
                  int{kFolderProgramFiles} == ::kFolderProgramFiles &&
                  int{kFolderDesktop} == ::kFolderDesktop &&
                  int{kFolderPrograms} == ::kFolderPrograms &&
                  int{kFolderDocuments} == ::kFolderDocuments,
              "the engine's folder kinds are the framework's");
static_assert(kExecAsHomeOwner == winhost::kExecAsHomeOwner,
              "the engine's flag of a program the user chose is the host's");
static_assert(int{kShellPrograms} == winhost::kShellPrograms &&
                  int{kShellDesktopDirectory} == winhost::kShellDesktopDirectory &&
                  int{kShellCommonPrograms} == winhost::kShellCommonPrograms &&
                  int{kShellCommonDesktopDirectory} == winhost::kShellCommonDesktopDirectory &&
                  int{kShellProgramFiles} == winhost::kShellProgramFiles &&
                  int{kShellProgramFilesX86} == winhost::kShellProgramFilesX86,
              "the engine's shell folder numbers are the host's");

wxFileName GetSpecialFolder(int kind) { return ::GetSpecialFolder(kind); }

wxString GetShellFolderPath(int csidl) { return winhost::GetShellFolderPath(csidl); }

wxString GetHomeFolder() { return winhost::GetHomeDir(); }

bool IsPlatform64Bit() { return winhost::IsPlatform64Bit(); }

bool IsWindows9x(int& major, int& minor) {
    // True only for the 9x family; major and minor come from the same call.
    return winhost::GetOsVersion(&major, &minor) == wxOS_WINDOWS_9X;
}

bool ReadProgramFilesDir64(wxString& path) {
    // The key is read in the 64-bit view. A missing or unreadable value gives false, and so does a
    // stored value that StoredFolder turns into "" because it is not absolute.
    RegKey key(RegKey::HKLM, wxT("Software\\Microsoft\\Windows\\CurrentVersion"),
               RegKey::WOW64ViewMode_64);
    if (!key.HasValue(wxT("ProgramFilesDir")) || !key.QueryValue(wxT("ProgramFilesDir"), path))
        return false;
    path = StoredFolder(path, "ProgramFilesDir");
    return !path.empty();
}

wxString StoredFolder(const wxString& value, const char* name) {
    return winhost::StoredFolder(value, name);
}

wxString ShortcutExtension() { return winhost::ShortcutExtension(); }

bool WriteShortcut(const wxString& linkPath, const wxString& programPath,
                   const wxString& workingFolder, const wxString& programIcon, const wxString& root,
                   bool* throughLink) {
    return winhost::WriteShortcut(linkPath, programPath, workingFolder, programIcon, root,
                                  throughLink);
}

wxArrayString ProgramIconExtensions() { return winhost::ProgramIconExtensions(); }

bool UpdateProgramGroupMenu(const wxString& folder) {
    return winhost::UpdateProgramGroupMenu(folder);
}

wxArrayString ProgramGroupMenuFiles(const wxString& folder) {
    return winhost::ProgramGroupMenuFiles(folder);
}

void RemoveShortcutLeftovers(const wxString& linkPath) {
    winhost::RemoveShortcutLeftovers(linkPath);
}

wxArrayString ShortcutLeftovers(const wxArrayString& linkPaths) {
    return winhost::ShortcutLeftovers(linkPaths);
}

long Execute(const wxArrayString& argv, int flags) { return winhost::Execute(argv, flags); }

bool NeedsTerminal(const wxString& mimeType, const wxString& program) {
    return winhost::DesktopEntryNeedsTerminal(mimeType, program);
}

wxString TerminalEmulator() { return winhost::TerminalEmulator(); }

bool OpenUrlInBrowser(const wxString& url) { return ::OpenUrlInBrowser(url); }

wxConfigBase* CreateMachineConfig(const wxString& appName, const wxString& vendorName) {
    // Both config objects are made with new; the caller owns them and must delete them.
    return new scGlobalConfig(appName, vendorName);
}

wxConfigBase* CreateUserConfig(const wxString& appName, const wxString& vendorName) {
    return new scUserConfig(appName, vendorName);
}

bool WriteEntryKey(bool machineWide, const wxString& path, const std::vector<EntryValue>& values) {
    // HKLM when machineWide, else HKCU, both in the 64-bit view.
    RegKey key(machineWide ? RegKey::HKLM : RegKey::HKCU, path, RegKey::WOW64ViewMode_64);
    if (!key.Create(true)) return false;
    // Values are written in order. The first failure returns false, and the values written before
    // it stay in the key.
    for (const EntryValue& value : values) {
        const bool written = value.isNumber ? key.SetValue(value.name, value.number)
                                            : key.SetValue(value.name, value.text);
        if (!written) return false;
    }
    return true;
}

bool DeleteEntryKey(bool machineWide, const wxString& path) {
    RegKey key(machineWide ? RegKey::HKLM : RegKey::HKCU, path, RegKey::WOW64ViewMode_64);
    return key.DeleteSelf();
}

wxString MakerHomePage() { return GetMakerWebAddresses().homePage; }

wxString GetVersionText(const wxString& version) { return ::GetVersionText(version); }

wxArrayString HelpPageNames() { return ::HelpPageNames(); }

}  // namespace enginehost
