// The installation program: its steps, the record of performed steps, and the runner.
//
// Every change the setup makes to the machine is one step (`siStep`). The installation program
// keeps the steps of a run in order, runs them forward when installing, and writes each recorded
// step into "Uninstall.log" (`StepRecordFile`) just before the step acts, so that the installed
// uninstaller can rebuild the same list in a later process and undo it from the last step to the
// first.
#pragma once

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ptrlist.h"
#include "installer/enginehost.h"
#include "installer/program/exitstatus.h"

class FileSys;
class RecordWriter;
class StepRecordFile;
namespace enginehost {
class OwnedTempFile;
}
class wxConfigBase;

// Run modes of the setup program.
enum {
    kRunModeInstall = 0,
    kRunModeUpdateUninstall = 1,  // the old version's uninstaller, run by a newer setup
    kRunModeInstallOver = 2,      // install over a recorded previous installation
    kRunModeUninstall = 3,
    kRunModeNothing = 4,
};

// Whom an installation is for. All users: the machine-wide registry root and the common shell
// folders; any other value stands for the current user. A program starts unset, until the
// product definition or the options page says.
enum InstallScope {
    kScopeCurrentUser = 0,
    kScopeAllUsers = 1,
    kScopeUnset = 2,
};

// Results of ExecuteNextStep.
enum {
    kStepDone = 0,
    kStepFailed = 1,  // also: the run mode has no runner
    kStepsFinished = 2,
    kStepsNotReady = 3,
};

// Type ids of the step kinds.
enum {
    kStepCreateDir = 0,
    kStepCreateShortcut = 1,
    kStepDataFileCopy = 2,
    kStepLocalFileCopy = 3,
    kStepRegistryMakeKey = 4,
    kStepRegistrySetValue = 5,
    kStepRunProgram = 6,
    kStepRunUpdater = 7,
};

// The name of the record file in the installation folder and in the temporary folder.
extern const wxChar kRecordFileName[];
// The record's group of step entries ("/1", "/2", ... below it) and its product key.
extern const wxChar kStepsGroup[];
extern const wxChar kProductKey[];

// One change to the machine that can be made, recorded and undone.
class siStep {
public:
    siStep();
    virtual ~siStep();
    siStep(const siStep&) = delete;
    siStep& operator=(const siStep&) = delete;

    // A new step of the same kind with default content, owned by the caller.
    virtual siStep* CreateNew() = 0;
    virtual bool DoInstall() = 0;
    virtual bool Uninstall() = 0;
    // Leaves a step that must survive an update alone.
    virtual bool UninstallUnlessUpdate();
    virtual bool IsRecorded();
    // The kind's own keys of the step's record entry.
    virtual void ReadRecord();
    virtual void WriteRecord();
    // The kind's name in the record ("StepType").
    virtual wxString GetTypeName() = 0;
    virtual int GetTypeId() = 0;
    // The progress text; paths are put in with the fit of the place that shows the text (an
    // empty fit: nothing is shortened).
    virtual wxString GetDescription(const enginehost::PathFit& fit) = 0;

    void SetContext(int recordId, StepRecordFile* record, wxConfigBase* config,
                    FileSys* payloadFileSys, FileSys* diskFileSys);
    int GetRecordId() const { return recordId; }
    bool GetUpdateFlag() const { return updateFlag; }
    // Only a record entry sets the flag in a real run; tests use this to build such steps.
    void SetUpdateFlag(bool flag) { updateFlag = flag; }
    // Bytes the step put on the disk (copy steps, after a successful copy).
    uint64_t GetByteCount() const { return byteCount; }
    StepRecordFile* GetRecordFile() const { return record; }
    wxConfigBase* GetConfig() const { return config; }
    // Whether the last undo left the step's effect in place because the system refused it (a
    // read-only or busy place, a full disk): the uninstall must keep it in its record. A place
    // that was absent already, or is no part of the installation, is not such a failure.
    bool UndoFailed() const { return undoFailed; }

    // The step's entry in the record: /Uninstall/Steps/(record id)/(key).
    wxString MakeStepKey(const wxString& key) const;
    void WriteRecordString(const wxString& key, const wxString& text);
    void WriteRecordBool(const wxString& key, bool value);
    // An absent entry leaves the variable as it was.
    void ReadRecordString(const wxString& key, wxString& text);
    void ReadRecordBool(const wxString& key, bool& value);
    // "StepType", "UpdateFlag" when set, then the kind's own keys. Written before DoInstall.
    void WriteRecordHeader();
    // The same entry, whether or not the kind records itself in an installation (a folder
    // step read back from a record is written into the record of what an uninstall left).
    void WriteRecordEntry();
    void ReadRecordHeader();

protected:
    uint64_t byteCount = 0;
    StepRecordFile* record = nullptr;
    wxConfigBase* config = nullptr;
    FileSys* payloadFileSys = nullptr;
    FileSys* diskFileSys = nullptr;
    bool updateFlag = false;
    int recordId = 0;
    bool undoFailed = false;
};

// The common base of the two file-copy kinds. Both record only the file they created
// ("strTarget"), describe themselves by it, and are undone by deleting it.
class qviCopyStepBase : public siStep {
public:
    bool DoInstall() override { return OnInstall(); }
    bool Uninstall() override { return OnUninstall(); }
    virtual bool OnInstall() = 0;
    virtual bool OnUninstall();
    void ReadRecord() override;
    void WriteRecord() override;
    wxString GetDescription(const enginehost::PathFit& fit) override;

    const wxFileName& GetSource() const { return source; }
    wxFileName GetTarget() const { return wxFileName(target); }

protected:
    wxFileName source;
    // The target's full path. Not a wxFileName: its list of folder names takes 768 bytes at
    // least, and an uninstall holds a step for every file in its record (a record of 120,000
    // files rebuilt held 93 MB in those lists).
    wxString target;
};

// The record of performed steps (docs/record-format.md), kept on a temporary file during the run
// and written to its target ("Uninstall.log" in the installation folder) when closed.
//
// The record is kept by a RecordWriter: the one the holder starts empty, and one opened with Open
// (an existing one, read back by the uninstall), which the record's reader builds from the file.
class StepRecordFile {
public:
    // Starts a new, empty record on a temporary file in the user's temporary folder.
    StepRecordFile();
    // Opens the record in `file` without starting a temporary one: for a record that is only
    // read.
    explicit StepRecordFile(const wxFileName& file);
    // A new, empty record kept in memory only, written nowhere but at its target when closed.
    static std::unique_ptr<StepRecordFile> InMemory();
    // Puts a new record kept in memory on a temporary file from now on, as the constructor does:
    // for a run that only looked until its preflight passed. An opened record stays as it is.
    void KeepOnTempFile();
    ~StepRecordFile();
    StepRecordFile(const StepRecordFile&) = delete;
    StepRecordFile& operator=(const StepRecordFile&) = delete;

    // Whether the file at `file` may be a record: false, with the warning that it can't be read
    // (unless `say` is false), for a file longer than any record (RecordReader::kMaxFileBytes),
    // which is not even copied.
    static bool MayBeRecord(const wxFileName& file, bool say = true);
    // The refusal of a run that meets a record it can't read: "The uninstall record '%s' can't
    // be read.", in the interface language.
    static wxString UnreadableMessage(const wxString& path);
    // Closes the open record first (without a target nothing is copied). Damage is said of
    // `shownAs` when given: the uninstall reads a copy, but the user knows the installed record.
    void Open(const wxFileName& file, const wxString& shownAs = wxString());
    // As Open of `file` when it holds the bytes `other` was opened on: takes over `other`'s
    // reading (leaving it empty) and says what damage that found, of `shownAs` when given.
    void Adopt(StepRecordFile& other, const wxFileName& file, const wxString& shownAs = wxString());
    void SetTarget(const wxFileName& file);
    // "/Globals/StepCount" (0 when absent, negative or absurdly large: a damaged record), or the
    // highest id of a step's group, when that is higher: every step the record lists.
    unsigned GetStepCount();
    void SetStepCount(unsigned count);
    // The installation the record belongs to: "/Globals/Product", the uninstall key name.
    void SetProduct(const wxString& name);
    // A text of the record by its configuration path; false when absent.
    bool ReadText(const wxString& key, wxString& text) { return ReadString(key, &text); }
    // The prototype whose type name the entry's "StepType" names, or null. The caller makes
    // the step with CreateNew.
    siStep* CreateStepFromRecord(int recordId);
    // The record ids from 1 to the step count that have a group in the record, in order: the
    // ids worth trying, found without trying each id up to a count that may be far too large.
    std::vector<int> GetStepIds();
    void SetFlushOnClose() { flushOnClose = true; }
    // Writes the record, puts it at the target (when there is one) and removes the temporary
    // file. False when a record with a target could not be put there (reported in the log).
    bool Close();
    // For a process that ends without closing the record (the abort after a failed copy):
    // removes the temporary file while it is still empty, as it is until the record is closed,
    // so that no empty file is left behind for nothing.
    void RemoveUnwrittenTempFile();

    const wxString& GetTempPath() const { return tempPath; }

    void WriteRecordString(siStep* step, const wxString& key, const wxString& text);
    void WriteRecordBool(siStep* step, const wxString& key, bool value);
    void ReadRecordString(siStep* step, const wxString& key, wxString& text);
    void ReadRecordBool(siStep* step, const wxString& key, bool& value);

    // More recorded steps than any product can have: a count above this is damage.
    static const unsigned kMaxStepCount = 1000000;

private:
    struct InMemoryTag {};
    explicit StepRecordFile(InMemoryTag);
    bool SaveToTarget();
    bool ReadString(const wxString& key, wxString* text);
    bool ReadLong(const wxString& key, long* value);
    bool ReadBool(const wxString& key, bool* value);

    class DamageNote;
    // What the opened record's reading found damaged.
    std::unique_ptr<DamageNote> damage;
    RecordWriter* writer = nullptr;
    wxString writerPath;  // the file the writer's record is saved to
    // The step count, once read.
    bool stepCountKnown = false;
    unsigned stepCount = 0;
    wxString tempPath;
    // Held while this run uses the temporary file, so that no other run takes it for a killed
    // run's leftover.
    std::unique_ptr<enginehost::OwnedTempFile> tempFile;
    wxString targetPath;
    bool flushOnClose = false;
};

// The indexes of the installation program's nine product strings (GetProductString). All are
// empty until the start-up fills them; an index above 8 reads as empty.
enum ProductStringIndex : unsigned {
    kProductWindowsFolder = 0,  // the Windows folder's full path
    kProductMaker = 1,          // the maker, "Corvanel"
    kProductDisplayName = 2,    // the display name, "Tessaline Amber 8"
    kProductFullName = 3,       // the full name, "Tessaline Amber 8"
    kProductUninstallKey = 4,   // the uninstall key name: the display name, with " (32-bit)" or
                                // " (64-bit)" when the installed build differs from Windows'
    kProductProgramGroup = 5,   // the program-group (Start-menu folder) name
    kProductConfigSegment = 6,  // put before every program-setting name; empty in this product
    kProductSpare7 = 7,         // nothing sets it
    kProductSpare8 = 8,         // nothing sets it
};

// The installation program: one per run, reached through GetInstallerProgram().
class InstallerProgramBase {
public:
    InstallerProgramBase();
    // Virtual: the start operation deletes the product definition through this base.
    virtual ~InstallerProgramBase();
    InstallerProgramBase(const InstallerProgramBase&) = delete;
    InstallerProgramBase& operator=(const InstallerProgramBase&) = delete;

    // Creates the two file systems and sets product strings 1 to 4, the version and the scope.
    virtual bool InitProgram() = 0;
    // Adds the product's own steps (copy steps, the uninstaller copy).
    virtual void CreateProductSteps() = 0;
    virtual wxString GetEulaText() = 0;
    // The help start page of the installed product.
    virtual wxFileName GetHelpPath();

    // Command line, prototypes, configuration, record. False when the help was shown (or the
    // product definition could not start): nothing else runs.
    bool Initialize();
    // The extraction-only run: the table's files (not the setup's own) below `target`, with no
    // registry value, shortcut, entry or record. Done; refused when no step could be made;
    // incomplete when a copy failed (what was extracted stays).
    SetupExitCode ExtractFiles(const wxFileName& target);

    // Product strings 0 to 8; a higher index reads as empty.
    wxString GetProductString(unsigned index) const;
    void SetProductString(unsigned index, const wxString& text);
    wxString GetProductTitle() const;
    wxString GetEntryTitle();
    wxString GetExecutableName(const wxString& baseName);
    wxString GetDisplayVersion() const;
    const wxString& GetVersionText() const { return versionText; }
    void SetVersionText(const wxString& text) { versionText = text; }
    InstallScope GetScope() const { return scope; }
    void SetScope(InstallScope value) { scope = value; }
    bool IsForAllUsers() const { return scope == kScopeAllUsers; }

    // Program settings in the program configuration.
    wxString GetConfigPath(const wxString& name) const;
    bool ReadProgramSetting(const wxString& name, wxString& text);
    // "InstallationDir" when it is an absolute folder, else "" (no installation is recorded).
    wxString ReadInstallationDir();
    bool HasInstallationDir();
    bool LoadInstallationDir();

    // Folders and files.
    wxFileName GetInstallFolder() const;
    void SetInstallFolder(const wxFileName& folder);
    wxFileName GetInstallFolderFile(const wxString& fullName) const;
    wxFileName GetInstalledRecordPath() const;
    wxFileName GetTempFolder() const;
    wxFileName GetTempRecordPath() const;

    // The product's copy steps and the architecture.
    bool AddPayloadCopySteps(const wxFileName& source, const wxFileName& target, bool recursive,
                             int stripCount);
    wxFileName GetProgramFilesFolder();
    wxFileName GetDesktopFolder();
    wxFileName GetProgramsFolder();
    bool PayloadHasProgram();
    bool PayloadHasHelp();
    bool PayloadHas64BitBuild();
    // The folders of the table whose files (with their subfolders) the product's steps copy
    // into the installation folder, in the order they are copied; none unless the product
    // definition says.
    virtual wxArrayString GetInstallFolderSources();
    // What the installation folder holds once the installation is done, of `names` (paths below
    // it, "/" between folders) in their order of preference: the first that the table brings
    // there, under the table's spelling, else the first that the folder holds now (its file
    // name compared ignoring case, as the system compares names). Things made before the
    // product's files are copied (a silent run's shortcuts) so name the same files as those made
    // after, in an installation as in an update. False when none is found.
    bool FindInstalledFile(const wxArrayString& names, wxFileName* found);
    // The program's own icon file beside it ("<program>.svg", ".png" or ".xpm"), as the
    // installation folder holds it once the installation is done; empty when there is none.
    wxString GetProgramIconFile(const wxFileName& program);
    bool IsInstall64Bit();
    bool ArchitectureDiffers();

    // Steps and the runner.
    void AddPrototype(siStep* step);
    // The prototypes of every kind that a record can name, in their fixed order.
    void CreatePrototypes();
    void AddStep(siStep* step);
    int GetNumberOfSteps() const { return static_cast<int>(steps.count); }
    siStep* GetStep(int index) const { return steps.At(static_cast<uint32_t>(index)); }
    const DynList<siStep>& GetPrototypes() const { return prototypes; }
    void PrepareInstall();
    int ExecuteNextStep();
    wxString GetCurrentStepDescription(const enginehost::PathFit& fit);
    // Rebuilds the step list from the open record, in the order of the record ids; returns
    // the number of steps rebuilt.
    int RebuildStepsFromRecord();

    // Confines what the disk file system writes below the installation folder: reached from that
    // folder without following a symbolic link (Win32DiskFileSys::ConfineBelow).
    void ConfineToInstallFolder();

    // Update and uninstall.
    bool DoPrepareUpdateOrUninstall(bool forUpdate);
    bool PrepareUpdateUninstall() { return DoPrepareUpdateOrUninstall(true); }
    bool PrepareUninstall() { return DoPrepareUpdateOrUninstall(false); }
    int ExecuteUninstallStep();
    int ExecuteUpdateUninstallStep();
    // Whether the last walk left something it could not undo: the installation's record then
    // lists what is left, and its uninstaller and uninstall entry stay.
    bool LeftSomething() const { return leftSomething; }
    // Undoes the previous installation through its own uninstaller. The caller holds the
    // uninstall lock already (TakeUninstallLock), so nothing here can be refused. False, with
    // a message, when the undo could not run (its copy could not be made or started, or it
    // left the previous installation's record in place): nothing may be installed over it.
    bool RunPreviousUninstaller();
    // Before a previous installation is undone: takes the uninstall lock, which this run then
    // holds to the end of its own installation, so that no uninstall (and no second update)
    // works on the same installation, or with the same copies in the temporary folder, until
    // this one's record is in place. False when another run holds it. `role`: what this run is,
    // for a run kept waiting to name.
    bool TakeUninstallLock(enginehost::LockRole role);
    // Before an installation's first change (`update`: of one that undoes the recorded
    // installation first): takes the uninstall lock, then checks under it that the product is
    // still installed, or not, as this run found it. The refusal's message (translated), empty
    // when the run may go on, holding the lock.
    wxString LockForInstallation(bool update);
    // After the installation: an uninstall may start again.
    void ReleaseUninstallLock();
    // With the uninstall lock taken by this run itself: removes the copies of the uninstaller
    // and of the record that killed uninstalls and updates left in the temporary folder (never
    // the running program's own file).
    void RemoveUninstallLeftovers();
    // The copy's path; empty when there is no installed uninstaller (`noSource` then set) or
    // it could not be copied (reported).
    wxString PrepareUninstallerCopy(const wxString& copyName, bool* noSource = nullptr);
    bool ConfirmUninstall();
    bool ConfirmExitSetup();
    // Whether this user may change the recorded installation: one made for all users needs the
    // rights to change the machine's settings.
    bool MayChangeInstallation();
    // The installation an update or an uninstall would change (invalid when there is none).
    wxFileName InstallationToChange();
    // Why this run may not change the installation in `folder`: the machine's settings of an
    // installation for all users, or a file, folder or the record there that it could not
    // remove or rewrite (with the system's reason). Empty when it may.
    wxString InstallationRightsRefusal(const wxFileName& folder);
    // Why the update's undo of the installation in `folder` can't begin: its uninstaller is
    // there but its record can't be rewritten in place (a read-only folder, one out of inodes),
    // so the undo would remove what it could and leave a record that still lists it. The
    // system's reason goes beside the box. A run that only looks judges without making anything.
    wxString PreviousRecordRefusal(const wxFileName& folder);
    // Why the temporary folder can't take what the undo of the installation in `folder` puts
    // there: the copy `copyName` of its uninstaller (unless linked) and the copy of its record,
    // after the lock's file and each run's record file where none stands yet. `update`: said as
    // the update says it. The system's reason goes beside the box.
    wxString TempCopiesRefusal(const wxFileName& folder, const wxString& copyName, bool update);
    // Whether the folder holds the record of another installation: another product's, or this
    // product's other build. A record names its installation ("/Globals/Product", the uninstall
    // key name); an older record that doesn't is known by the name of its uninstaller.
    bool HoldsAnotherInstallation(const wxFileName& folder);
    // Folder steps for the missing folders above the installation folder (PrepareInstall).
    void AddOuterFolderSteps();
    // The same test where an update or uninstall finds its recorded folder: true, with a
    // warning that names the folder, when that folder holds another installation, which is
    // then left alone.
    bool LeavesAnotherInstallation(const wxFileName& folder);
    // Ends an installation whose steps have run: the uninstall entry, then the record put in the
    // installation folder. An installation that is not complete could never be uninstalled, or
    // not wholly: a step failed (a folder, a shortcut or a setting not made), the uninstaller
    // could not be put in place, or the entry or the record could not be written (a full disk,
    // a folder at the record's place, no write access). What it did is undone instead, with a
    // message. False when the installation is not complete.
    bool FinishInstall();
    // Whether the installation was undone: nothing of it is left to use.
    bool WasUndone() const { return undone; }
    // How an installation (or update) ended, once its steps have run or its update stopped:
    // done; undone with the machine as the run found it (the previous version whole); or
    // incomplete (a part could not be undone, or the previous version is gone).
    SetupExitCode InstallationOutcome() const;
    // How a walk back (an uninstall, the update's undo) ended: done, incomplete (what is left is
    // listed), or refused when it never ran to its clean-up.
    SetupExitCode WalkOutcome() const;
    // Undoes the steps that began, from the last to the first, with the folders they made,
    // the uninstall entry when this run wrote it, and the record (which goes nowhere). False when
    // something could not be undone (each such failure has said what and why).
    bool UndoInstallation(int stepsBegun);
    // The user gave up the run in the middle of the step under way (a failed copy): what it did
    // is undone, with the step under way unless a file that stood at its place is why it failed
    // (it is not this run's), and the run says so.
    void AbandonInstallation(bool withCurrentStep);
    // The Windows uninstall entry.
    // False when a value could not be written (reported in the log).
    bool WriteUninstallRegistration();
    // False when the entry stays because it could not be deleted (reported in the log).
    bool DeleteUninstallRegistration();
    // The running program's own file when the run removes it as its last act: the temporary
    // copy of the uninstaller once its walk has done the clean-up (which asked for its deletion
    // at the next restart). Not ok otherwise.
    const wxFileName& GetProgramFileToRemove() const { return programFileToRemove; }

    // Program-wide values kept with the program.
    static bool IsSilent();
    static void SetSilent(bool silent = true);
    static int GetRunMode();
    static void SetRunMode(int mode);
    static int GetForcedArchitecture();
    static void SetForcedArchitecture(int bits);
    static wxArrayString& GetDefaultFolderNames();

    // What the runner and the steps share.
    StepRecordFile* GetRecordFile() const { return recordFile; }
    void SetRecordFile(StepRecordFile* file);  // takes ownership, deletes a previous one
    void DeleteRecordFile();                   // closes the record (copying it to its target)
    // Closes the record as DeleteRecordFile does; false when it could not be put at its target.
    bool CloseRecordFile();
    FileSys* GetPayloadFileSys() const { return payloadFileSys; }
    FileSys* GetDiskFileSys() const { return diskFileSys; }
    void SetPayloadFileSys(FileSys* fs);  // takes ownership
    void SetDiskFileSys(FileSys* fs);     // takes ownership
    wxConfigBase* GetConfig() const { return config; }
    void SetConfig(wxConfigBase* c);  // takes ownership
    uint64_t GetByteTotal() const { return byteTotal; }
    void SetReady(bool value) { ready = value; }
    int GetCurrentIndex() const { return currentIndex; }
    void SetCurrentIndex(int index) { currentIndex = index; }

protected:
    StepRecordFile* recordFile = nullptr;
    FileSys* payloadFileSys = nullptr;
    FileSys* diskFileSys = nullptr;
    wxConfigBase* config = nullptr;
    wxString versionText;
    bool ready = false;
    int currentIndex = 0;
    // Set when the copy of the uninstaller failed in this installation and left none of its own.
    bool uninstallerMissing = false;
    // Set when another step of this installation failed.
    bool stepFailed = false;
    // Set once the uninstall entry has been written (or tried).
    bool entryWritten = false;
    // Set once the installation has been undone.
    bool undone = false;
    // Set when this run's update has undone the previous installation.
    bool previousUndone = false;
    // Set when this run's update stopped on the previous installation: left whole, or a part of
    // it removed.
    bool previousKept = false;
    bool previousPartlyKept = false;
    // Set when the undo of this installation left nothing of it.
    bool undoneWhole = false;
    // The installation folder whose places InstallationRightsRefusal last found this process
    // may change: the uninstall's preflight checks them right before the walk is prepared, which
    // then doesn't read the record again (the process that walks looks afresh, in its own run).
    wxString rightsCheckedFor;
    // The steps of a walk that keep the installation uninstallable (its uninstaller, the
    // setting that finds its folder), in the order the walk met them: undone last.
    std::vector<siStep*> deferredSteps;
    bool leftSomething = false;
    DynList<siStep> steps;
    int recordedStepCounter = 0;

private:
    int WalkBack(bool update);
    void FinishWalk(bool update);
    // The record of what a walk left: the entries of the steps that stay, with the record's own
    // product and count, so that the uninstaller (or an older one) undoes the rest later.
    std::unique_ptr<StepRecordFile> RecordOfWhatIsLeft(const std::vector<siStep*>& left);

protected:
    DynList<siStep> prototypes;
    wxArrayString productStrings;
    InstallScope scope = kScopeUnset;
    // 64-bit: an installation above 2 GiB still gets its right size.
    uint64_t byteTotal = 0;
    wxFileName programFileToRemove;
};

// The one installation program of the run (null before it is made).
InstallerProgramBase* GetInstallerProgram();

// " (32-bit)" on a 64-bit system, " (64-bit)" on a 32-bit one: what marks the names of an
// installation whose architecture differs from the system's.
wxString ArchitectureSuffix();

// "You don't have the required user rights, please contact your administrator.", translated.
wxString RightsMessage();
// A record read only to be looked at (by the checks before an update or an uninstall). One
// reading serves every look of the process while the file stays the one read: the same file, size
// and change times, unchanged for a moment before it was read (a change within the file system's
// clock tick would keep the times). Empty when there is no record; damage is said to no one.
struct LookedAtRecord {
    explicit LookedAtRecord(const wxFileName& path) : steps(path) {}
    StepRecordFile steps;
    // The uninstaller the record's copy step put in place, as the record names it ("" without
    // one): found once.
    bool uninstallerKnown = false;
    wxString uninstaller;
};
std::shared_ptr<LookedAtRecord> LookAtRecord(const wxFileName& path);
// The reading of the record at `path` that LookAtRecord keeps, when the file is still the one it
// read; null otherwise. It is kept no longer.
std::shared_ptr<LookedAtRecord> TakeLookedAtRecord(const wxFileName& path);
// Reads the records anew at the next look: for a look after another program ran, which may
// have changed them.
void ForgetLookedAtRecords();
// Whether the record at `path` lists steps for an undo to replay (a walk removes the record at
// its end; one that could not begin leaves it).
bool RecordHasSteps(const wxFileName& path);
// An installation folder that has become a symbolic link leads somewhere the installation never
// was: the refusal of its uninstall, translated; empty when the folder is no link.
wxString LinkedFolderRefusal(const wxFileName& folder);
// An installation in a folder this run may not take (enginehost::MayInstallIn: for root, one
// another user could change, who could have put her own uninstaller and record there): the
// refusal of its update or uninstall, translated; empty when it may be changed, or for none.
wxString UntrustedInstallationRefusal(const wxFileName& folder);
// An installation moved from the folder its record names (the record's every path names the old
// place): the refusal of its uninstall, translated; empty when it stands where it was made.
wxString MovedInstallationRefusal(const wxFileName& folder);
// The refusal of a folder that holds another installation, translated.
wxString AnotherInstallationMessage(const wxFileName& folder);
// An update that could not undo the previous version and installed nothing, translated.
wxString PreviousVersionKeptMessage(const wxString& productTitle);
// An update whose undo of the previous version removed only a part of it, and installed
// nothing, translated.
wxString PreviousVersionPartlyKeptMessage(const wxString& productTitle);
// The refusal of an uninstall (or an update) while another one of the product runs, translated.
wxString UninstallRunningMessage(const wxString& productTitle);
// Why the uninstall lock could not be taken (or, asked by a test run, could not be): another
// run holds it (named as it named itself: an uninstall, a setup; else neither), or what kept its
// file from being made or locked.
wxString UninstallLockRefusal(const wxString& productTitle);
// The refusal of an installation whose product was installed or uninstalled by another run since
// this one started (in English, as the command line's own words are).
wxString InstallationChangedMessage(const wxString& productTitle);

// The short product name used in entry titles ("Tessaline Amber"); empty until the start
// operation sets it.
void SetSetupShortName(const wxString& name);

// Whether a path read back from a record names a place that an undo may touch: an absolute path
// without ".." among its names, and, when `inside` is a folder (not empty), one below it.
// A record is a file in the installation folder; a damaged or planted one must not make the
// uninstaller delete files elsewhere.
bool IsUndoablePath(const wxFileName& path, const wxFileName& inside = wxFileName());
// The path with its "." folder names left out: they name no other folder, and an undo removes an
// entry by its plain names from the folder it starts at (a "." among them would be refused).
wxFileName WithoutDotFolders(const wxFileName& path);
// The warning for a symbolic link through which an undo would reach its places; it never
// follows one, so what lies behind it is left as it is. One warning per link and run: an undo
// refuses every entry below a linked folder.
void WarnLinkedPlace(const wxString& link);
// Forgets the links warned about (a new run warns again).
void ForgetWarnedLinks();
// For a path read from a record (`text`) that names no part of this installation: a warning
// names it and the path is cleared, so the step's undo leaves that place alone.
void ForgetForeignPlace(wxFileName& path, const wxString& text);
// For a path just read from a record (`text`): when it is not undoable, ForgetForeignPlace.
void ClearUnlessUndoable(wxFileName& path, const wxString& text,
                         const wxFileName& inside = wxFileName());

// The host's folders that receive shortcuts, each with its volume and without a trailing
// separator (those the host lacks are left out). Looked up once per run, not for every entry of
// a record; ForgetShortcutFolders (and ResetEngineState) forget them.
struct ShortcutFolders {
    wxArrayString desktops;    // the user's and the common desktop
    wxArrayString startMenus;  // the user's and the common Start-menu programs
    wxArrayString all;         // the desktops, then the Start-menu folders
};
const ShortcutFolders& GetShortcutFolders();
// Of the folders, the first that `path` is or lies below (by its names: an absolute path without
// ".."); empty when none holds it.
wxString FolderHolding(const wxFileName& path, const wxArrayString& folders);

// The shell folder from which a shortcut, or a folder made for shortcuts, in `path` is reached:
// the nearest that holds it, a Start-menu folder before the desktops (a desktop that is the home
// folder holds the Start menu). Empty when none does. Install and undo start from the same one.
wxString ShortcutRootOf(const wxFileName& path);

// Adds one folder step for the folder unless an earlier step already stands for the same path.
void EnsureCreateDirStep(const wxFileName& folder);
// The same for a folder given as its path (wxFileName::GetPath with the volume); the copy steps
// of one folder, made one after another, ask for it at the cost of a comparison.
void EnsureCreateDirStepForPath(const wxString& folderPath);
// Forgets which folders have a step (a new run in the same process, tests).
void ResetCreateDirStepList();
// Forgets the shortcut folders looked up by GetShortcutFolders.
void ForgetShortcutFolders();
// Forgets the cached architecture answers (tests that change the host or the table).
void ResetArchitectureCache();
// Forgets the installation folder, which a run starts without (a new run in the same process,
// tests): a folder left from an earlier run would read as one the product definition presets.
void ResetInstallFolder();
// False only on Windows 95: the common shell folders and machine-wide settings exist.
bool HasCommonFolders();
// The file of `folder` whose name equals `name` ignoring case, as the system's file names are
// compared; its path (or the folder with `name` when there is none) goes to `path`.
bool FindFileIgnoringCase(const wxFileName& folder, const wxString& name, wxFileName& path);
