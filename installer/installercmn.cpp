// The setup application and its start-up.
#include "installer/installercmn.h"

#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cwctype>
#include <memory>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/enginehost.h"
#include "installer/pages/copyprogress.h"
#include "installer/pages/eula.h"
#include "installer/pages/finished.h"
#include "installer/pages/options.h"
#include "installer/pages/page.h"
#include "installer/pages/programgroup.h"
#include "installer/pages/uninstall.h"
#include "installer/pages/welcome.h"
#include "installer/preflight.h"
#include "installer/program/exitstatus.h"
#include "installer/program/programbase.h"
#include "installer/program/programinit.h"
#include "installer/program/steprunupdater.h"
#include "installer/setupproduct.h"
#include "installer/startup.h"
#include "installer/wizard.h"
#include "platform/msgbox.h"
#include "platform/osinfo.h"

namespace {
wxVector<siExtraPage*> g_extraPages;

// Runs the steps until the runner is finished (or not ready); failed steps are passed over.
void RunToEnd(InstallerProgramBase* program) {
    int result;
    do {
        result = program->ExecuteNextStep();
    } while (result == kStepDone || result == kStepFailed);
}

// The run mode of the role the start decided.
int ModeOfRole(StartRole role) {
    switch (role) {
        case StartRole::Uninstaller:
        case StartRole::UninstallTempCopy:
            return kRunModeUninstall;
        case StartRole::UpdateCopy:
            return kRunModeUpdateUninstall;
        case StartRole::Setup:
            break;
    }
    return kRunModeInstall;
}

}  // namespace

void AddPageUnlessHidden(siPageList& pages, siPage* descriptor) {
    const int kind = descriptor->GetPageKind();
    if (kind < kPageKindCount && IsPageKindHidden(kind)) {
        delete descriptor;
        return;
    }
    pages.push_back(descriptor);
}

void InsertExtraPages(siPageList& pages) {
    for (siExtraPage* extra : g_extraPages) {
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i] && pages[i]->GetPageKind() == extra->afterKind) {
                pages.insert(pages.begin() + i + 1, extra->descriptor);
                break;
            }
        }
    }
}

void ResetSetupState() {
    ResetEngineState();
    ForgetStartDecision();
    SetWizardRestart(false);
    SetAbortConfirmed(false);
    ResetIsUpdating();
    ResetExitStatus();
    if (auto* app = dynamic_cast<siApp*>(wxTheApp)) app->GetPages().clear();
}

// ---------------------------------------------------------------------------------------------

qvMessageOutputStderr::qvMessageOutputStderr()
    : wxMessageOutputStderr(stderr, wxConvWhateverWorks) {}

void qvMessageOutputStderr::Output(const wxString& str) {
    if (!wxTheApp) return;
    // The standard error of the process, as it was given to us.
    enginehost::WriteLine(STDERR_FILENO, str);
}

// ---------------------------------------------------------------------------------------------

siApp::siApp() = default;

siApp::~siApp() { pages.clear(); }

wxFileName siApp::GetUninstallerPath() const { return enginehost::GetProgramPath(); }

wxString siApp::GetInstallationKeyName() const {
    const InstallerProgramBase* program = GetInstallerProgram();
    const wxString name = program ? program->GetProductString(kProductUninstallKey) : wxString();
    return name.empty() ? qvApp::GetInstallationKeyName() : name;
}

bool siApp::OnInit() {
    // A refusal of the identity comes before any setting is read or moved, and is said in the
    // system's language.
    const StartRefusal& refusal = GetStartDecision().refusal;
    if (refusal.kind == StartRefusal::Kind::UnusableRoot ||
        refusal.kind == StartRefusal::Kind::AnotherUsersHome) {
        SetVendorName(kSetupMaker);
        SetAppName(kSetupFullName);
        SelectUiLanguage(SystemUiLanguageCode());
        ShowStartError(StartRefusalText(refusal));
        return false;
    }
    return qvApp::OnInit();
}

bool siApp::ShowStartRefusal() {
    const StartDecision& decision = GetStartDecision();
    const SetupCommandLine& line = decision.commandLine;
    const wxString program = enginehost::GetProgramPath().GetFullName();
    // The help is the answer, on standard output (so `--help | less` pages it).
    if (line.outcome == SetupCommandLine::Outcome::Help) {
        enginehost::WriteLine(STDOUT_FILENO, CommandLineUsage(program));
        SetExitStatus(kExitDone);
        return true;
    }
    // What could not be read, with the usage; the run goes on as if nothing had been given,
    // unless the start refused it.
    if (line.outcome == SetupCommandLine::Outcome::Invalid)
        enginehost::WriteLine(
            STDERR_FILENO, wxJoin(CommandLineErrorTexts(line), wxT('\n'), wxT('\0')) + wxT("\n") +
                               CommandLineUsage(program));
    switch (decision.refusal.kind) {
        case StartRefusal::Kind::None:
            return false;
        case StartRefusal::Kind::ArgumentTooLong:
        case StartRefusal::Kind::CommandLineValue:
            // On the command line's own channel, whatever the display.
            qvMessageOutputStderr().Output(StartRefusalText(decision.refusal));
            SetExitStatus(kExitRefused);
            return true;
        default:
            ShowStartError(StartRefusalText(decision.refusal));
            return true;
    }
}

bool siApp::OnStart() {
    if (wxString(kSetupMaker).empty() || wxString(kSetupFullName).empty()) {
        SetExitStatus(kExitRefused);
        return false;
    }
    SetVendorName(kSetupMaker);
    SetAppName(kSetupFullName);
    enginehost::ApplyStartupLanguage();
    ClearHiddenPages();
    // With a display, what the run logs is shown in the program's own boxes, in the interface
    // language, from here on: also the refusals and warnings before or without a wizard.
    std::unique_ptr<InterfaceLog> interfaceLog;
    if (!IsHeadless()) interfaceLog = std::make_unique<InterfaceLog>();

    // Everything the start decided against ends the run here, before anything is made.
    const StartDecision& decision = GetStartDecision();
    if (ShowStartRefusal()) return false;

    // The update's copy works for a setup that has checked what it meets already, under its
    // lock.
    if (decision.role == StartRole::UpdateCopy) BeginChanges();

    MyProgramSetup* program = new MyProgramSetup();
    SetSetupShortName(wxT("Tessaline Amber"));
    SetAppDisplayName(GetSetupDisplayName());

    if (!program->Initialize()) {
        // The help has said how it ended; the product definition that could not start did
        // nothing.
        if (!HasExitStatus()) SetExitStatus(kExitRefused);
        delete program;
        return false;
    }
    // Extraction only, before the system is judged: the table's files below the current folder,
    // once nothing is in their way (a test run extracts nothing: it reports where they would go).
    if (IsExtractOnly() && !IsTestRun()) {
        wxFileName target;
        target.AssignCwd();
        if (const wxString refusal = ExtractPreflight(target); !refusal.empty()) {
            ShowStartError(refusal);
        } else {
            BeginChanges();
            SetExitStatus(program->ExtractFiles(target));
        }
        delete program;
        return false;
    }

    int major = 0, minor = 0;
    const wxOperatingSystemId os = winhost::GetOsVersion(&major, &minor);
    if (os != wxOS_WINDOWS_NT || (major == 5 && minor < 1)) {
        winhost::MessageBox(
            wxString::Format(Translate(wxT("%s requires Windows NT (%s). Aborting...")),
                             program->GetProductTitle(), wxT("8.1, 8, 7, Vista, XP, 2008, 2003")),
            GetDisplayName(), wxOK | wxICON_ERROR | wxCENTRE);
        SetExitStatus(kExitRefused);
        delete program;
        return false;
    }

    const wxString baseName = GetProgramBaseName();
    mode = ModeOfRole(decision.role);
    // The temporary copy works from the temporary folder, out of the installation it removes; a
    // run that changes nothing has no temporary folder made for it, and removes nothing.
    if (decision.role == StartRole::UninstallTempCopy && !decision.changesNothing)
        wxSetWorkingDirectory(program->GetTempFolder().GetPath(wxPATH_GET_VOLUME));
    if (mode == kRunModeInstall && program->HasInstallationDir()) mode = kRunModeInstallOver;

    // The update copy works unseen: of its messages only the errors pass, those of an undo that
    // the system refused (which file, and why), since the update then stops on what is left.
    const bool previousLogging = wxLog::EnableLogging(true);
    const wxLogLevel previousLevel = wxLog::GetLogLevel();
    if (mode == kRunModeUpdateUninstall) wxLog::SetLogLevel(wxLOG_Error);

    if (mode != kRunModeUpdateUninstall && mode != kRunModeUninstall && IsTestVersion() &&
        !InstallerProgramBase::IsSilent()) {
        winhost::MessageBox(
            wxString::Format(wxT("This is a test version of %s\n***DO NOT SPREAD***"),
                             GetDisplayName()),
            GetDisplayName(), wxOK | wxICON_EXCLAMATION);
    }

    wizard = nullptr;
    InstallerProgramBase::SetRunMode(mode);

    bool run = true;
    bool leavesWithNothingToUndo = false;
    // Root kept its own identity in another user's home only for an installation for all
    // users; what turns out to be the user's own is the user's to undo.
    if (mode != kRunModeInstall && mode != kRunModeInstallOver && ActsInAnotherUsersHome() &&
        !program->IsForAllUsers()) {
        ShowStartError(AnotherUsersHomeMessage());
        mode = kRunModeNothing;
        run = false;
    }
    // An update undoes the recorded installation first: refused before any page when it can't
    // undo all of it, its test run too, so that both say the same first refusal. (The start of
    // the copy checks again, under the lock: the user may have waited on the pages meanwhile.)
    if (run && mode == kRunModeInstallOver) {
        if (const wxString refusal = ChangeRefusal(*program); !refusal.empty()) {
            ShowStartError(refusal);
            run = false;
        }
    }
    // A test run reports what the mode's run would meet, and does nothing.
    if (run && IsTestRun()) {
        SetExitStatus(ReportTestRun() ? kExitDone : kExitRefused);
        run = false;
    }
    switch (run ? mode : kRunModeNothing) {
        case kRunModeInstall:
        case kRunModeInstallOver:
            AddPageUnlessHidden(pages, new siWelcomePage());
            AddPageUnlessHidden(pages, new siEulaPage());
            AddPageUnlessHidden(pages, new siOptionsPage());
            AddPageUnlessHidden(pages, new siProgramGroupPage());
            AddPageUnlessHidden(pages, new siCopyProgressPage());
            AddPageUnlessHidden(pages, new siInstallationFinishedPage());
            break;
        case kRunModeUpdateUninstall:
            // Not while an uninstall works with the same copies in the temporary folder. The
            // setup that runs this copy holds the lock and lends it for the walk. The setup
            // judges this run by what it finds, not by its exit status.
            if (!enginehost::BorrowUninstallLock(program->GetTempFolder())) {
                SetExitStatus(kExitRefused);
            } else if (program->PrepareUpdateUninstall()) {
                RunToEnd(program);
                SetExitStatus(program->WalkOutcome());
            } else {
                SetExitStatus(kExitRefused);
            }
            run = false;
            break;
        case kRunModeUninstall:
            if (baseName.length() >= 2 && baseName.Right(2).CmpNoCase(wxT("-s")) == 0)
                InstallerProgramBase::SetSilent(true);
            // What the uninstall will meet, before the question and before any copy is made,
            // with nothing changed: the lock is only looked at (the temporary copy's is held by
            // the uninstaller that hands it over), and taken as the first change below.
            if (const wxString refusal = UninstallPreflight(
                    *program, IsUninstallTempCopy() ? LockCheck::kLater : LockCheck::kLook);
                !refusal.empty()) {
                ShowStartError(refusal);
                run = false;
                break;
            }
            if (!InstallerProgramBase::IsSilent() && !IsUninstallTempCopy() &&
                !program->ConfirmUninstall()) {
                SetExitStatus(kExitDeclined);
                mode = kRunModeNothing;
                run = false;
                break;
            }
            // Without a display the uninstall pages can't be shown: decided here, before any
            // copy of the uninstaller or of the record is made in the temporary folder. (The
            // temporary copy, which would show them, is refused at the start.)
            if (!InstallerProgramBase::IsSilent() && IsHeadless()) {
                ShowStartError(StartRefusalText({StartRefusal::Kind::NeedsDisplay, {}, {}}));
                run = false;
                break;
            }
            // Asked and checked: the lock is the uninstall's first change.
            if (wxString refusal; !BeginChanges([&] {
                    refusal = UninstallLockTakeRefusal(*program);
                    return refusal.empty();
                })) {
                ShowStartError(refusal);
                run = false;
                break;
            }
            if (!program->PrepareUninstall()) {
                // The installed uninstaller has handed the work to its copy (a silent one has
                // waited for it and taken its outcome); anything else ends with nothing undone.
                if (!HasExitStatus()) SetExitStatus(kExitRefused);
                // A temporary copy that finds nothing to undo is of no further use.
                leavesWithNothingToUndo = IsUninstallTempCopy();
                run = false;
                break;
            }
            pages.push_back(new siUninstallPage());
            pages.push_back(new siUninstallFeedbackPage());
            break;
        default:
            run = false;
            break;
    }

    if (run) {
        InsertExtraPages(pages);
        if (InstallerProgramBase::IsSilent())
            RunSilently();
        else
            RunWizard();
    }

    for (siPage*& page : pages) {
        delete page;
        page = nullptr;
    }
    for (siExtraPage* extra : g_extraPages) delete extra;
    g_extraPages.clear();
    wxFileName leaving = program->GetProgramFileToRemove();
    // A temporary copy with no record to walk asked for no deletion at the restart; it goes
    // all the same (the uninstall lock it holds keeps any other run's copy out of its place).
    if (!leaving.IsOk() && leavesWithNothingToUndo) leaving = enginehost::GetProgramPath();
    delete program;
    // Linux lets a running program remove its own file: the temporary copy of the uninstaller
    // goes now rather than at the restart it asked for, which then finds nothing left to do.
    // Nothing may ask for the program's path after this: the system would name a deleted file.
    // It goes while the uninstall lock is still held: the copy may be a link to the installed
    // uninstaller, and the next uninstall's link under the same name would be the same file.
    if (leaving.IsOk()) enginehost::DeleteOwnProgramFile(leaving);
    enginehost::ReleaseUninstallLock();
    wxLog::SetLogLevel(previousLevel);
    wxLog::EnableLogging(previousLogging);
    return false;
}

void siApp::RunSilently() {
    InstallerProgramBase* program = GetInstallerProgram();
    auto* output = new qvMessageOutputStderr();
    wxMessageOutput* previous = wxMessageOutput::Set(output);
    wxMessageOutput* out = wxMessageOutput::Get();

    if (mode == kRunModeUninstall) {
        for (siPage* page : pages) {
            CreatePageWindow(page, nullptr);
            page->AddSteps();
        }
        RunToEnd(program);
        SetExitStatus(program->WalkOutcome());
    } else {
        // Decided at the start, where the installation's folder was chosen by it.
        const bool update = mode == kRunModeInstallOver;
        const unsigned total = update ? 4 : 3;
        unsigned k = 1;
        out->Printf(wxT("[%u/%u] Starting installation..."), k++, total);
        for (siPage* page : pages) {
            CreatePageWindow(page, nullptr);
            page->AddSteps();
        }
        // What the installation will meet, as its test run foresees it, with nothing changed;
        // then the lock is its first change (kept to the end of the installation), and what
        // follows the lock is judged again under it.
        wxString refusal =
            InstallPreflight(*program, program->GetInstallFolder(), update, LockCheck::kLook);
        if (refusal.empty())
            BeginChanges([&] {
                refusal = InstallPreflight(*program, program->GetInstallFolder(), update,
                                           LockCheck::kTake);
                return refusal.empty();
            });
        if (!refusal.empty()) {
            ShowStartError(refusal);
            delete wxMessageOutput::Set(previous);
            return;
        }
        if (update) {
            out->Printf(wxT("[%u/%u] Uninstalling previous version..."), k++, total);
            // The previous version stays whole when its undo can't run: nothing is installed
            // over it (the error has said so).
            if (!RunUpdaterStepNow()) {
                SetExitStatus(program->InstallationOutcome());
                delete wxMessageOutput::Set(previous);
                return;
            }
        }
        out->Printf(wxT("[%u/%u] Performing installation steps..."), k++, total);
        program->PrepareInstall();
        RunToEnd(program);
        // An installation without its uninstaller or its record can't be uninstalled: the error
        // says so, and the run doesn't claim to have finished.
        if (program->FinishInstall()) out->Printf(wxT("[%u/%u] Finished installation"), k, total);
        SetExitStatus(program->InstallationOutcome());
    }

    delete wxMessageOutput::Set(previous);
}

void siApp::RunWizard() {
    // The start refused every run that would come here without a display.
    if (IsHeadless()) return;
    // The wizard's pages keep the language chosen on them: it changes from its start.
    BeginChanges();
    RunWizardPasses(pages, &wizard);
    InstallerProgramBase* program = GetInstallerProgram();
    // The copy and the uninstall pages say how their run ended; a wizard left before either
    // ran was cancelled.
    if (mode == kRunModeUninstall)
        SetExitStatus(program->WalkOutcome() == kExitRefused ? kExitDeclined
                                                             : program->WalkOutcome());
    else if (!HasExitStatus())
        SetExitStatus(kExitDeclined);
}

bool siApp::ChangesNothing() { return GetStartDecision().changesNothing; }

void siApp::ChangesBegun() {
    // The record started in memory while the run only looked goes on its temporary file; the
    // steps made meanwhile keep it.
    if (InstallerProgramBase* program = GetInstallerProgram())
        if (StepRecordFile* record = program->GetRecordFile()) record->KeepOnTempFile();
}

bool siApp::ReportTestRun() {
    InstallerProgramBase* program = GetInstallerProgram();
    const wxString title = program->GetProductTitle();
    auto report = [this](const wxString& format, const wxString& first, const wxFileName& folder) {
        const wxString path = IsolateLeftToRight(folder.GetPath(wxPATH_GET_VOLUME));
        const wxString text =
            first.empty() ? wxString::Format(format, path) : wxString::Format(format, first, path);
        winhost::MessageBox(text, GetDisplayName(), wxOK | wxICON_INFORMATION | wxCENTRE);
    };
    // The refusal the run would meet, said as the run says it.
    auto refused = [this](const wxString& refusal) {
        if (refusal.empty()) return false;
        ShowStartError(refusal);
        return true;
    };
    if (IsExtractOnly()) {
        wxFileName target;
        target.AssignCwd();
        if (refused(ExtractPreflight(target))) return false;
        report(
            Translate(wxT("Test run: the files would be extracted to '%s'; nothing was changed.")),
            wxString(), target);
        return true;
    }
    switch (mode) {
        case kRunModeInstall:
        case kRunModeInstallOver: {
            // The folder and scope as the installation would take them from its switches.
            siOptionsPage options;
            options.ApplyOptions();
            const wxFileName folder = program->GetInstallFolder();
            if (refused(InstallPreflight(*program, folder, mode == kRunModeInstallOver,
                                         LockCheck::kLook)))
                return false;
            report(program->IsForAllUsers()
                       ? Translate(wxT("Test run: %s would be installed in '%s' for all users; ")
                                       wxT("nothing was changed."))
                       : Translate(wxT("Test run: %s would be installed in '%s' for the current ")
                                       wxT("user; nothing was changed.")),
                   title, folder);
            return true;
        }
        case kRunModeUninstall:
        case kRunModeUpdateUninstall: {
            if (refused(UninstallPreflight(*program, LockCheck::kLook))) return false;
            // The recorded folder, else the one the uninstaller stands in (the update's copy
            // undoes the recorded one, as the uninstaller does).
            const wxFileName folder = program->InstallationToChange();
            if (folder.IsOk())
                program->SetInstallFolder(folder);
            else if (!program->LoadInstallationDir())
                program->SetInstallFolder(enginehost::GetProgramFolder());
            report(Translate(wxT("Test run: %s would be uninstalled from '%s'; nothing was ")
                                 wxT("changed.")),
                   title, program->GetInstallFolder());
            return true;
        }
        default:
            return true;
    }
}

void siApp::ShowStartError(const wxString& message) {
    // Every refusal ends the run with nothing changed.
    SetExitStatus(kExitRefused);
    winhost::MessageBox(message, GetDisplayName(), wxOK | wxICON_ERROR | wxCENTRE);
}
