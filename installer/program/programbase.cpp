// The installation program, the step base and the step record.
#include "installer/program/programbase.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/diskfilesys.h"
#include "base/filesys.h"
#include "installer/enginehost.h"
#include "installer/program/recordreader.h"
#include "installer/program/recordwriter.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/stepcreateshortcut.h"
#include "installer/program/stepdatafilecopy.h"
#include "installer/program/steplocalfilecopy.h"
#include "installer/program/stepregistry.h"
#include "installer/program/steprunprogram.h"

const wxChar kRecordFileName[] = wxT("Uninstall.log");
const wxChar kStepsGroup[] = wxT("/Uninstall/Steps");
const wxChar kProductKey[] = wxT("/Globals/Product");

namespace {

const unsigned kProductStringCount = 9;
const wxChar kStepCountKey[] = wxT("/Globals/StepCount");

InstallerProgramBase* g_program = nullptr;
wxFileName g_installFolder;
wxString g_shortName;
wxArrayString g_defaultFolderNames;
bool g_silent = false;
int g_runMode = kRunModeNothing;
int g_forcedArchitecture = 0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// siStep

siStep::siStep() = default;
siStep::~siStep() = default;

bool siStep::UninstallUnlessUpdate() {
    if (updateFlag) return true;
    return Uninstall();
}

bool siStep::IsRecorded() { return true; }
void siStep::ReadRecord() {}
void siStep::WriteRecord() {}

void siStep::SetContext(int id, StepRecordFile* recordFile, wxConfigBase* configuration,
                        FileSys* payload, FileSys* disk) {
    recordId = id;
    record = recordFile;
    config = configuration;
    payloadFileSys = payload;
    diskFileSys = disk;
}

wxString siStep::MakeStepKey(const wxString& key) const {
    wxString path(kStepsGroup);
    path << wxT('/') << std::to_wstring(recordId) << wxT('/') << key;
    return path;
}

void siStep::WriteRecordString(const wxString& key, const wxString& text) {
    if (record) record->WriteRecordString(this, key, text);
}

void siStep::WriteRecordBool(const wxString& key, bool value) {
    if (record) record->WriteRecordBool(this, key, value);
}

void siStep::ReadRecordString(const wxString& key, wxString& text) {
    if (record) record->ReadRecordString(this, key, text);
}

void siStep::ReadRecordBool(const wxString& key, bool& value) {
    if (record) record->ReadRecordBool(this, key, value);
}

void siStep::WriteRecordHeader() {
    if (IsRecorded()) WriteRecordEntry();
}

void siStep::WriteRecordEntry() {
    WriteRecordString(wxT("StepType"), GetTypeName());
    if (updateFlag) WriteRecordBool(wxT("UpdateFlag"), true);
    WriteRecord();
}

void siStep::ReadRecordHeader() {
    updateFlag = false;
    ReadRecordBool(wxT("UpdateFlag"), updateFlag);
    ReadRecord();
}

namespace {
// The next folder name of `dirs` from `i` on that names a folder of its own ("" and "." name none;
// a path is taken apart with no allocation, as this is asked for every entry of a record).
// `dirs.size()` when none is left.
size_t NextPlainDir(const wxArrayString& dirs, size_t i) {
    while (i < dirs.size() && (dirs[i].empty() || dirs[i] == wxT("."))) ++i;
    return i;
}
bool HasUpDir(const wxArrayString& dirs) {
    for (const wxString& dir : dirs)
        if (dir == wxT("..")) return true;
    return false;
}
}  // namespace

bool IsUndoablePath(const wxFileName& path, const wxFileName& inside) {
    if (!path.IsOk() || !path.IsAbsolute()) return false;
    const wxArrayString& dirs = path.GetDirs();
    if (HasUpDir(dirs)) return false;
    const wxString name = path.GetFullName();
    if (name == wxT(".") || name == wxT("..")) return false;
    if (!inside.IsOk() || inside.GetPath().empty()) return true;
    const wxArrayString& outer = inside.GetDirs();
    if (HasUpDir(outer) || path.GetVolume() != inside.GetVolume()) return false;
    // Every folder name of `inside` begins `path` (the "." ones left out of both).
    size_t i = NextPlainDir(dirs, 0);
    for (size_t o = NextPlainDir(outer, 0); o < outer.size(); o = NextPlainDir(outer, o + 1)) {
        if (i >= dirs.size() || outer[o] != dirs[i]) return false;
        i = NextPlainDir(dirs, i + 1);
    }
    return true;
}

wxFileName WithoutDotFolders(const wxFileName& path) {
    wxFileName plain = path;
    for (size_t i = plain.GetDirCount(); i-- > 0;) {
        if (plain.GetDirs()[i] == wxT(".")) plain.RemoveDir(i);
    }
    return plain;
}

namespace {
wxArrayString ShellFolders(int userCsidl, int commonCsidl) {
    wxArrayString folders;
    for (int csidl : {userCsidl, commonCsidl}) {
        const wxFileName folder = wxFileName::DirName(enginehost::GetShellFolderPath(csidl));
        const wxString path = folder.GetPath(wxPATH_GET_VOLUME);
        if (!path.empty() && folders.Index(path) == wxNOT_FOUND) folders.Add(path);
    }
    return folders;
}
}  // namespace

namespace {
ShortcutFolders g_shortcutFolders;
bool g_shortcutFoldersKnown = false;
}  // namespace

const ShortcutFolders& GetShortcutFolders() {
    if (!g_shortcutFoldersKnown) {
        ShortcutFolders& folders = g_shortcutFolders;
        folders.desktops = ShellFolders(enginehost::kShellDesktopDirectory,
                                        enginehost::kShellCommonDesktopDirectory);
        folders.startMenus =
            ShellFolders(enginehost::kShellPrograms, enginehost::kShellCommonPrograms);
        folders.all = folders.desktops;
        for (const wxString& programs : folders.startMenus) folders.all.Add(programs);
        g_shortcutFoldersKnown = true;
    }
    return g_shortcutFolders;
}

void ForgetShortcutFolders() {
    g_shortcutFolders = ShortcutFolders();
    g_shortcutFoldersKnown = false;
}

wxString FolderHolding(const wxFileName& path, const wxArrayString& folders) {
    for (const wxString& folder : folders) {
        if (IsUndoablePath(path, wxFileName::DirName(folder))) return folder;
    }
    return wxString();
}

wxString ShortcutRootOf(const wxFileName& path) {
    const ShortcutFolders& shell = GetShortcutFolders();
    const wxString root = FolderHolding(path, shell.startMenus);
    return root.empty() ? FolderHolding(path, shell.desktops) : root;
}

namespace {
wxArrayString g_warnedLinks;
}  // namespace

void WarnLinkedPlace(const wxString& link) {
    if (g_warnedLinks.Index(link) != wxNOT_FOUND) return;
    g_warnedLinks.Add(link);
    wxLogWarning(wxT("%s"), wxString::Format(enginehost::Translate(
                                                 wxT("'%s' is a symbolic link, which may lead ")
                                                     wxT("out of what this installation made; ")
                                                         wxT("nothing is removed through it.")),
                                             enginehost::IsolateLeftToRight(link)));
}

void ForgetWarnedLinks() { g_warnedLinks.Clear(); }

void ForgetForeignPlace(wxFileName& path, const wxString& text) {
    wxLogWarning(wxT("%s"),
                 wxString::Format(
                     enginehost::Translate(wxT("The uninstall record names '%s', which is ") wxT(
                         "no part of this installation; it is ") wxT("left in place.")),
                     enginehost::IsolateLeftToRight(text)));
    path.Clear();
}

void ClearUnlessUndoable(wxFileName& path, const wxString& text, const wxFileName& inside) {
    if (text.empty() || IsUndoablePath(path, inside)) return;
    ForgetForeignPlace(path, text);
}

// ---------------------------------------------------------------------------------------------
// StepRecordFile

namespace {

// The step id a group's name under the steps group gives, or 0: only the decimal form an id is
// written in ("%d") names its entry.
unsigned long StepIdOf(const wxString& name) {
    unsigned long id = 0;
    if (name.empty() || name.length() > 10 || name[0] == wxT('0') ||
        name.find_first_not_of(wxT("0123456789")) != wxString::npos || !name.ToULong(&id))
        return 0;
    return id;
}

}  // namespace

// What the record's reader could not read as written: said once for the record, with the first
// place and how many there are.
class StepRecordFile::DamageNote : public RecordReader::Reporter {
public:
    void Damage(size_t line, RecordDamage kind) override {
        // Bytes that are no UTF-8 are found before the lines are read: the first place is the
        // earliest line, whenever it was reported.
        if (count++ == 0 || line < firstLine) {
            firstLine = line;
            firstKind = kind;
        }
    }
    void Say(const wxString& path) const {
        if (count == 0) return;
        const wxString where = enginehost::IsolateLeftToRight(path);
        if (firstKind == RecordDamage::kUnreadable) {
            wxLogWarning(wxT("%s"), UnreadableMessage(path));
            return;
        }
        const wxString what = enginehost::Translate(RecordReader::Describe(firstKind));
        if (count == 1) {
            wxLogWarning(wxT("%s"),
                         wxString::Format(enginehost::Translate(
                                              wxT("The uninstall record '%s' is damaged at line %u "
                                                  "(%s); the rest of it is read as it stands.")),
                                          where, static_cast<unsigned>(firstLine), what));
        } else {
            wxLogWarning(
                wxT("%s"),
                wxString::Format(enginehost::Translate(wxT(
                                     "The uninstall record '%s' is damaged at %u places, the first "
                                     "at line %u (%s); the rest of it is read as it stands.")),
                                 where, count, static_cast<unsigned>(firstLine), what));
        }
    }

private:
    unsigned count = 0;
    size_t firstLine = 0;
    RecordDamage firstKind = RecordDamage::kUnreadable;
};

StepRecordFile::StepRecordFile() {
    writer = new RecordWriter();
    KeepOnTempFile();
}

void StepRecordFile::KeepOnTempFile() {
    // Only a new record still kept nowhere: an opened one has its file, a closed one is done.
    if (!writer || tempFile || !writerPath.empty()) return;
    tempFile = std::make_unique<enginehost::OwnedTempFile>();
    // Only in the host's private temporary folder: the library's own fall-back reads TMPDIR as
    // it stands, which may name a folder below the current one.
    wxFileName prefix = enginehost::GetSpecialFolder(enginehost::kFolderTemp);
    if (prefix.IsOk() && !prefix.GetPath().empty()) {
        prefix.SetFullName(wxT("qvinstaller"));
        // Made with the leftovers of killed runs removed first; held until it is removed.
        tempPath = tempFile->Create(prefix.GetFullPath());
    }
    // The file is new and empty: what the record holds so far is written there when closed.
    // Without a file (none could be made) the record lives in memory.
    writerPath = tempPath;
}

StepRecordFile::StepRecordFile(const wxFileName& file) { Open(file); }

StepRecordFile::StepRecordFile(InMemoryTag) { writer = new RecordWriter(); }

std::unique_ptr<StepRecordFile> StepRecordFile::InMemory() {
    return std::unique_ptr<StepRecordFile>(new StepRecordFile(InMemoryTag()));
}

StepRecordFile::~StepRecordFile() { Close(); }

void StepRecordFile::Open(const wxFileName& file, const wxString& shownAs) {
    if (writer) Close();
    // Only the record's own file: no other file may add entries to what the uninstaller
    // replays. Without a file (no temporary file could be made) the record lives in memory.
    const wxString path = file.IsOk() ? file.GetFullPath() : wxString();
    damage.reset(new DamageNote());
    writer = RecordReader::ReadFile(path, damage.get()).release();
    damage->Say(shownAs.empty() ? path : shownAs);
    writerPath = path;
    stepCountKnown = false;
}

void StepRecordFile::Adopt(StepRecordFile& other, const wxFileName& file, const wxString& shownAs) {
    if (writer) Close();
    writer = other.writer;
    other.writer = nullptr;
    other.writerPath.clear();
    damage = std::move(other.damage);
    if (!damage) damage.reset(new DamageNote());
    writerPath = file.IsOk() ? file.GetFullPath() : wxString();
    damage->Say(shownAs.empty() ? writerPath : shownAs);
    stepCountKnown = false;
}

wxString StepRecordFile::UnreadableMessage(const wxString& path) {
    return wxString::Format(enginehost::Translate(wxT("The uninstall record '%s' can't be read.")),
                            enginehost::IsolateLeftToRight(path));
}

bool StepRecordFile::MayBeRecord(const wxFileName& file, bool say) {
    uint64_t size = 0;
    if (!enginehost::GetFileSize(file.GetFullPath(), &size) || size <= RecordReader::kMaxFileBytes)
        return true;
    if (!say) return false;
    DamageNote note;
    note.Damage(0, RecordDamage::kUnreadable);
    note.Say(file.GetFullPath());
    return false;
}

void StepRecordFile::SetTarget(const wxFileName& file) { targetPath = file.GetFullPath(); }

bool StepRecordFile::ReadString(const wxString& key, wxString* text) {
    return writer && writer->Read(key, text);
}

// A number: blanks at its end are passed over, anything else must be digits.
bool StepRecordFile::ReadLong(const wxString& key, long* value) {
    wxString text;
    if (!ReadString(key, &text)) return false;
    return text.Trim().ToLong(value);
}

bool StepRecordFile::ReadBool(const wxString& key, bool* value) {
    long number;
    if (!ReadLong(key, &number)) return false;
    if (number != 0 && number != 1) {
        wxLogWarning(_("Invalid value %ld for a boolean key \"%s\" in config file."), number, key);
    }
    *value = number != 0;
    return true;
}

unsigned StepRecordFile::GetStepCount() {
    // Asked for each entry of an opened record while its steps are rebuilt; only SetStepCount
    // changes it.
    if (stepCountKnown) return stepCount;
    long count = 0;
    unsigned result = 0;
    if (ReadLong(kStepCountKey, &count) && count > 0 &&
        static_cast<unsigned long>(count) <= kMaxStepCount) {
        result = static_cast<unsigned>(count);
    }
    // No record an installation writes has a step's group beyond its count: a count that falls
    // short (a second "[Globals]" that says another, a count changed by hand or by a damaged
    // write, one that is no number) would leave the steps above it undone while the record and
    // the uninstall entry go. Every step the record lists is counted.
    if (writer) {
        for (const wxString& name : writer->GroupNames(kStepsGroup)) {
            const unsigned long id = StepIdOf(name);
            if (id <= kMaxStepCount && id > result) result = static_cast<unsigned>(id);
        }
    }
    stepCountKnown = true;
    stepCount = result;
    return result;
}

void StepRecordFile::SetProduct(const wxString& name) {
    if (writer) writer->Write(kProductKey, name);
}

void StepRecordFile::SetStepCount(unsigned count) {
    stepCountKnown = false;
    if (writer) writer->Write(kStepCountKey, static_cast<long>(count));
}

siStep* StepRecordFile::CreateStepFromRecord(int id) {
    if (id <= 0 || static_cast<unsigned>(id) > GetStepCount()) return nullptr;
    wxString typeName;
    wxString key(kStepsGroup);
    key << wxT('/') << std::to_wstring(id) << wxT("/StepType");
    ReadString(key, &typeName);
    if (typeName.empty()) return nullptr;
    InstallerProgramBase* program = GetInstallerProgram();
    if (!program) return nullptr;
    const DynList<siStep>& prototypes = program->GetPrototypes();
    for (uint32_t i = 0; i < prototypes.count; ++i) {
        siStep* prototype = prototypes.At(i);
        if (prototype->GetTypeName() == typeName) return prototype;
    }
    return nullptr;
}

std::vector<int> StepRecordFile::GetStepIds() {
    const unsigned count = GetStepCount();
    std::vector<int> ids;
    if (!writer) return ids;
    for (const wxString& name : writer->GroupNames(kStepsGroup)) {
        const unsigned long id = StepIdOf(name);
        if (id != 0 && id <= count) ids.push_back(static_cast<int>(id));
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool StepRecordFile::Close() {
    bool placed = true;
    stepCountKnown = false;
    if (writer) {
        if (!targetPath.empty() && writerPath == tempPath) {
            placed = SaveToTarget();
        } else {
            writer->Save(writerPath);
        }
        delete writer;
        writer = nullptr;
        writerPath.clear();
        if (tempPath.empty()) return placed;
    }
    // Let go first: the removal takes a file that someone holds for one in use.
    if (tempFile) tempFile->LetGo();  // nothing of it is left to hold
    if (!tempPath.empty() && enginehost::FileExists(tempPath)) enginehost::RemoveFile(tempPath);
    return placed;
}

void StepRecordFile::RemoveUnwrittenTempFile() {
    if (tempPath.empty()) return;
    uint64_t size = 0;
    if (enginehost::GetFileSize(tempPath, &size) && size == 0) {
        // Let go first: the removal takes a file that someone holds for one in use.
        if (tempFile) tempFile->LetGo();
        enginehost::RemoveFile(tempPath);
    }
}

// The record of an installation goes straight to its place in the installation folder: written
// beside it and renamed over it, so that a full disk or a write error never leaves an empty or
// partial "Uninstall.log" in place of the one that was there. When it can't be put there the
// error gives the system's reason; the installation, which could not be uninstalled without it,
// is then undone, so the record is kept nowhere.
bool StepRecordFile::SaveToTarget() {
    int error = 0;
    if (writer->Save(targetPath, &error)) return true;
    enginehost::LogReasonBesideTheBox(error, targetPath);
    wxLogError(wxT("%s"), wxString::Format(
                              enginehost::Translate(wxT(
                                  "The record of this installation could not be written to '%s'.")),
                              enginehost::IsolateLeftToRight(targetPath)));
    return false;
}

void StepRecordFile::WriteRecordString(siStep* step, const wxString& key, const wxString& text) {
    if (writer) writer->Write(step->MakeStepKey(key), text);
}

void StepRecordFile::WriteRecordBool(siStep* step, const wxString& key, bool value) {
    if (writer) writer->Write(step->MakeStepKey(key), value);
}

void StepRecordFile::ReadRecordString(siStep* step, const wxString& key, wxString& text) {
    ReadString(step->MakeStepKey(key), &text);
}

void StepRecordFile::ReadRecordBool(siStep* step, const wxString& key, bool& value) {
    ReadBool(step->MakeStepKey(key), &value);
}

// ---------------------------------------------------------------------------------------------
// InstallerProgramBase

InstallerProgramBase* GetInstallerProgram() { return g_program; }

void SetSetupShortName(const wxString& name) { g_shortName = name; }

InstallerProgramBase::InstallerProgramBase() {
    productStrings.Add(wxEmptyString, kProductStringCount);
    g_program = this;
}

InstallerProgramBase::~InstallerProgramBase() {
    productStrings.Clear();
    steps.DeleteAll();
    prototypes.DeleteAll();
    DeleteRecordFile();
    delete payloadFileSys;
    payloadFileSys = nullptr;
    delete diskFileSys;
    diskFileSys = nullptr;
    delete config;
    config = nullptr;
    // The pointer stays set while another program has not replaced it; a dangling one would
    // be worse than none.
    if (g_program == this) g_program = nullptr;
}

wxFileName InstallerProgramBase::GetHelpPath() {
    wxFileName page;
    // The page the installation brings: the shortcut made before the product's files are copied
    // opens the same page as one made after, and a fresh installation the same as an update.
    if (FindInstalledFile(enginehost::HelpPageNames(), &page)) return page;
    page = GetInstallFolder();
    page.AppendDir(wxT("Help"));
    page.SetFullName(wxT("index.html"));
    return page;
}

wxString InstallerProgramBase::GetProductString(unsigned index) const {
    if (index >= productStrings.GetCount()) return wxString();
    return productStrings[index];
}

void InstallerProgramBase::SetProductString(unsigned index, const wxString& text) {
    if (index < productStrings.GetCount()) productStrings[index] = text;
}

wxString InstallerProgramBase::GetProductTitle() const {
    return GetProductString(kProductMaker) + wxT(" ") + GetProductString(kProductDisplayName);
}

wxString ArchitectureSuffix() {
    return enginehost::IsPlatform64Bit() ? wxT(" (32-bit)") : wxT(" (64-bit)");
}

wxString InstallerProgramBase::GetEntryTitle() {
    wxString title = GetProductString(kProductMaker) + wxT(" ");
    title += g_shortName.empty() ? GetProductString(kProductDisplayName) : g_shortName;
    if (ArchitectureDiffers()) title += ArchitectureSuffix();
    return title;
}

wxString InstallerProgramBase::GetExecutableName(const wxString& baseName) {
    wxString name = baseName;
    if (ArchitectureDiffers()) name += ArchitectureSuffix();
    return name + wxT(".exe");
}

wxString InstallerProgramBase::GetDisplayVersion() const {
    return enginehost::GetVersionText(versionText);
}

wxString InstallerProgramBase::GetConfigPath(const wxString& name) const {
    wxString path = wxT("/");
    const wxString segment = GetProductString(kProductConfigSegment);
    if (!segment.empty()) path += segment + wxT("/");
    return path + name;
}

bool InstallerProgramBase::ReadProgramSetting(const wxString& name, wxString& text) {
    if (!config) return false;
    return config->Read(GetConfigPath(name), &text);
}

wxString InstallerProgramBase::ReadInstallationDir() {
    wxString folder;
    if (!ReadProgramSetting(wxT("InstallationDir"), folder)) return wxString();
    // A relative or empty value names no installation: never one in the current folder.
    return enginehost::StoredFolder(folder, "InstallationDir");
}

bool InstallerProgramBase::HasInstallationDir() { return !ReadInstallationDir().empty(); }

bool InstallerProgramBase::LoadInstallationDir() {
    const wxString folder = ReadInstallationDir();
    if (folder.empty()) return false;
    g_installFolder = wxFileName::DirName(folder);
    return true;
}

wxFileName InstallerProgramBase::GetInstallFolder() const { return g_installFolder; }

void InstallerProgramBase::SetInstallFolder(const wxFileName& folder) {
    if (&folder != &g_installFolder) g_installFolder = folder;
}

void ResetInstallFolder() { g_installFolder = wxFileName(); }

wxFileName InstallerProgramBase::GetInstallFolderFile(const wxString& fullName) const {
    wxFileName file = g_installFolder;
    file.SetFullName(fullName);
    return file;
}

wxFileName InstallerProgramBase::GetInstalledRecordPath() const {
    return GetInstallFolderFile(kRecordFileName);
}

wxFileName InstallerProgramBase::GetTempFolder() const {
    return enginehost::GetSpecialFolder(enginehost::kFolderTemp);
}

wxFileName InstallerProgramBase::GetTempRecordPath() const {
    wxFileName file = GetTempFolder();
    file.SetFullName(kRecordFileName);
    return file;
}

void InstallerProgramBase::AddPrototype(siStep* step) { prototypes.Add(step); }

void InstallerProgramBase::CreatePrototypes() {
    AddPrototype(new siLocalFileCopyStep());
    AddPrototype(new siCreateDirStep());
    AddPrototype(new siDataFileCopyStep());
    AddPrototype(new siRegistryMakeKeyStep());
    AddPrototype(new siRegistrySetValueStep());
    AddPrototype(new siCreateShortcutStep());
    AddPrototype(new siRunProgramStep());
}

void InstallerProgramBase::AddStep(siStep* step) {
    const bool recorded = step->IsRecorded();
    int id = 0;
    if (recorded) id = ++recordedStepCounter;
    step->SetContext(id, recordFile, config, payloadFileSys, diskFileSys);
    steps.Add(step);
    if (recorded && recordFile)
        recordFile->SetStepCount(static_cast<unsigned>(recordedStepCounter));
}

void InstallerProgramBase::ConfineToInstallFolder() {
    if (auto* disk = dynamic_cast<Win32DiskFileSys*>(diskFileSys))
        disk->ConfineBelow(g_installFolder.GetPath(wxPATH_GET_VOLUME));
}

void InstallerProgramBase::PrepareInstall() {
    ready = true;
    uninstallerMissing = false;
    stepFailed = false;
    entryWritten = false;
    undone = false;
    // What an installation for all users makes is usable by every user, whatever the umask.
    enginehost::SetSharedModes(IsForAllUsers());
    // Nothing of the installation is written through a link planted in its folder.
    ConfineToInstallFolder();
    if (recordFile) {
        recordFile->SetTarget(GetInstalledRecordPath());
        recordFile->SetProduct(GetProductString(kProductUninstallKey));
    }
    // Every reader looks for the folder under the program configuration's name (the uninstall
    // key name, with the architecture suffix); a machine-wide value names it explicitly, since
    // the machine-wide store would otherwise take the application's name.
    const bool machineWide = IsForAllUsers();
    auto* value = new siRegistrySetValueStep(
        GetConfigPath(wxT("InstallationDir")), g_installFolder.GetPath(wxPATH_GET_VOLUME),
        machineWide ? GetProductString(kProductUninstallKey) : wxString(), machineWide);
    value->SetKeepEmptyGroup(true);
    AddStep(value);
    AddOuterFolderSteps();
    CreateProductSteps();
}

void InstallerProgramBase::AddOuterFolderSteps() {
    // Folders this installation makes above its own (--installdir=A/B/C where only A is there)
    // are its own as well: each gets a folder step, the outermost first, so that the uninstall
    // removes them when nothing else is left in them, as it does the outer levels of a program
    // group. The installation folder's own step comes with its files.
    std::vector<wxFileName> missing;
    wxFileName outer = wxFileName::DirName(g_installFolder.GetPath(wxPATH_GET_VOLUME));
    // The root has no level above it.
    if (outer.GetDirCount() == 0) return;
    outer.RemoveLastDir();
    while (outer.GetDirCount() > 0 && !enginehost::EntryExists(outer.GetPath(wxPATH_GET_VOLUME))) {
        missing.push_back(outer);
        outer.RemoveLastDir();
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        EnsureCreateDirStep(*folder);
}

int InstallerProgramBase::ExecuteNextStep() {
    switch (g_runMode) {
        case kRunModeUpdateUninstall:
            return ExecuteUpdateUninstallStep();
        case kRunModeUninstall:
            return ExecuteUninstallStep();
        case kRunModeInstall:
        case kRunModeInstallOver:
            break;
        default:
            return kStepFailed;
    }
    if (!ready) return kStepsNotReady;
    if (currentIndex >= GetNumberOfSteps()) return kStepsFinished;
    // A folder that stood before the run is not the run's to remove when it is undone. Noted
    // for every folder before the first step, since a step may make the folders above its own
    // before their steps come.
    if (currentIndex == 0) {
        for (int i = 0; i < GetNumberOfSteps(); ++i)
            if (auto* folder = dynamic_cast<siCreateDirStep*>(GetStep(i)))
                folder->NoteWhetherItStands();
    }
    siStep* step = GetStep(currentIndex);
    step->WriteRecordHeader();
    const bool ok = step->DoInstall();
    byteTotal += step->GetByteCount();
    ++currentIndex;
    if (!ok) {
        // The one local copy of an installation is the uninstaller's. One that another setup,
        // running at the same time, held open is that setup's, complete once it ends: this
        // installation is not the worse for it.
        auto* copy = dynamic_cast<siLocalFileCopyStep*>(step);
        if (!copy)
            stepFailed = true;
        else if (copy->LeftNoCopy())
            uninstallerMissing = true;
    }
    return ok ? kStepDone : kStepFailed;
}

namespace {

// What a run that could not complete says once it has undone what it did; `whole` tells whether
// everything was undone (the failures of what was not have been said before).
void LogInstallationUndone(const wxString& productTitle, bool whole) {
    const wxString format =
        whole ? enginehost::Translate(wxT("The installation of %s could not be completed, so ")
                                          wxT("everything it did has been undone."))
              : enginehost::Translate(wxT("The installation of %s could not be completed; what ")
                                          wxT("it did has been undone, except what the messages ")
                                              wxT("before this one name."));
    wxLogError(wxT("%s"), wxString::Format(format, productTitle));
}

}  // namespace

bool InstallerProgramBase::FinishInstall() {
    // Complete means uninstallable: every step done, the entry that offers the uninstall, and
    // the record the uninstaller replays, in place.
    bool complete = !uninstallerMissing && !stepFailed;
    if (complete) {
        entryWritten = true;
        complete = WriteUninstallRegistration();
    }
    if (complete) complete = CloseRecordFile();
    if (complete) return true;
    // Anything less could never be uninstalled, or not wholly: what the run did is undone from
    // the last step to the first, and the record goes nowhere. (An uninstaller that another
    // setup held open while writing it is that setup's, complete once it ends: it counts as
    // done.)
    const bool whole = UndoInstallation(currentIndex);
    if (uninstallerMissing && whole) {
        wxLogError(wxT("%s"), enginehost::Translate(wxT("The uninstaller could not be put in ") wxT(
                                  "place, so this installation could not ")
                                                        wxT("be uninstalled; everything it did ")
                                                            wxT("has been undone.")));
    } else {
        LogInstallationUndone(GetProductTitle(), whole);
    }
    return false;
}

SetupExitCode InstallerProgramBase::InstallationOutcome() const {
    if (previousKept) return previousPartlyKept ? kExitIncomplete : kExitUndone;
    // Undone after the previous version was: nothing of the product is left.
    if (undone) return undoneWhole && !previousUndone ? kExitUndone : kExitIncomplete;
    return kExitDone;
}

SetupExitCode InstallerProgramBase::WalkOutcome() const {
    if (leftSomething) return kExitIncomplete;
    // A walk that has done its clean-up stands at its end (ExecuteUninstallStep).
    return ready && currentIndex < 0 ? kExitDone : kExitRefused;
}

void InstallerProgramBase::AbandonInstallation(bool withCurrentStep) {
    const bool whole = UndoInstallation(withCurrentStep ? currentIndex + 1 : currentIndex);
    LogInstallationUndone(GetProductTitle(), whole);
}

bool InstallerProgramBase::UndoInstallation(int stepsBegun) {
    // A folder made as the parent of a deeper one may have its own step still to come: the folder
    // steps that did not run are noted as well, so that every folder left empty goes (the undo
    // of a folder step only notes it; DeleteCreatedDirs removes the empty ones).
    bool whole = true;
    for (int i = GetNumberOfSteps(); i-- > 0;) {
        siStep* step = GetStep(i);
        if (i < stepsBegun || step->GetTypeId() == kStepCreateDir) {
            step->Uninstall();
            if (step->UndoFailed()) whole = false;
        }
    }
    wxArrayString refusedFolders;
    DeleteCreatedDirs(&refusedFolders);
    if (!refusedFolders.IsEmpty()) whole = false;
    if (entryWritten && !DeleteUninstallRegistration()) whole = false;
    if (recordFile) recordFile->SetTarget(wxFileName());
    DeleteRecordFile();
    undone = true;
    undoneWhole = whole;
    // An update has removed the previous version before: the user must know that nothing of
    // the product is left, not only this run's work.
    if (previousUndone)
        wxLogError(
            wxT("%s"),
            wxString::Format(enginehost::Translate(wxT("The previous version of %s had been "
                                                       "uninstalled before; run Setup again to "
                                                       "install it.")),
                             GetProductTitle()));
    return whole;
}

wxString InstallerProgramBase::GetCurrentStepDescription(const enginehost::PathFit& fit) {
    if (!ready || currentIndex < 0 || currentIndex >= GetNumberOfSteps()) return wxString();
    return GetStep(currentIndex)->GetDescription(fit);
}

int InstallerProgramBase::RebuildStepsFromRecord() {
    if (!recordFile) return 0;
    int rebuilt = 0;
    // Entry 1 to "StepCount" in order; an id without a group would yield no step.
    for (const int i : recordFile->GetStepIds()) {
        siStep* prototype = recordFile->CreateStepFromRecord(i);
        if (!prototype) continue;
        siStep* step = prototype->CreateNew();
        step->SetContext(i, recordFile, config, payloadFileSys, diskFileSys);
        step->ReadRecordHeader();
        steps.Add(step);
        ++rebuilt;
    }
    return rebuilt;
}

bool InstallerProgramBase::IsSilent() { return g_silent; }
void InstallerProgramBase::SetSilent(bool silent) { g_silent = silent; }
int InstallerProgramBase::GetRunMode() { return g_runMode; }
void InstallerProgramBase::SetRunMode(int mode) { g_runMode = mode; }
int InstallerProgramBase::GetForcedArchitecture() { return g_forcedArchitecture; }
void InstallerProgramBase::SetForcedArchitecture(int bits) { g_forcedArchitecture = bits; }
wxArrayString& InstallerProgramBase::GetDefaultFolderNames() { return g_defaultFolderNames; }

namespace {
// Puts a new owned object in a slot, deleting the one it replaces.
template <typename T>
void ReplaceOwned(T*& slot, T* object) {
    if (object == slot) return;
    delete slot;
    slot = object;
}
}  // namespace

void InstallerProgramBase::SetRecordFile(StepRecordFile* file) { ReplaceOwned(recordFile, file); }

void InstallerProgramBase::DeleteRecordFile() { ReplaceOwned<StepRecordFile>(recordFile, nullptr); }

bool InstallerProgramBase::CloseRecordFile() {
    if (!recordFile) return true;
    const bool placed = recordFile->Close();
    DeleteRecordFile();
    return placed;
}

void InstallerProgramBase::SetPayloadFileSys(FileSys* fs) { ReplaceOwned(payloadFileSys, fs); }

void InstallerProgramBase::SetDiskFileSys(FileSys* fs) { ReplaceOwned(diskFileSys, fs); }

void InstallerProgramBase::SetConfig(wxConfigBase* c) { ReplaceOwned(config, c); }
