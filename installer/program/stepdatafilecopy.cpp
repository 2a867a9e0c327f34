// The data-file copy step, and the copy, record and undo that both copy kinds share.
#include "installer/program/stepdatafilecopy.h"

#include <errno.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "base/diskfilesys.h"
#include "base/filesys.h"
#include "base/orufile.h"
#include "installer/enginehost.h"
#include "installer/program/programinit.h"

namespace {

// Writes go out in large blocks straight from the source's bytes: a mapped source (an entry of
// the program's table is served in place, a disk file is mapped by the system) is never copied
// in memory on its way to the disk. With no buffer of ours in between, one write per file (up to
// this size) costs the system less than writes of 64 KiB.
const uint32_t kMappedWriteBlockSize = 1u << 30;

bool IsProgramLike(const wxFileName& source) {
    static const wxChar* const kExtensions[] = {wxT("exe"), wxT("dll"), wxT("8be"),
                                                wxT("8bf"), wxT("8bi"), wxT("8li")};
    const wxString ext = source.GetExt().Lower();
    for (const wxChar* e : kExtensions) {
        if (ext == e) return true;
    }
    return false;
}

}  // namespace

bool CopyOpenFile(FileSys* targetFileSys, OruFile* source, const wxString& targetPath,
                  bool* existed, int* error) {
    if (error) *error = 0;
    errno = 0;
    const int64_t start = source->Tell();
    const int64_t size = source->GetSize();
    const char* bytes = nullptr;
    if (start >= 0 && size > start)
        bytes = static_cast<const char*>(source->Map(OruFile::kMapRead));
    // The disk file system tells whether a file stood at the target as it creates it; elsewhere
    // the target is looked at before the attempt.
    auto* disk = dynamic_cast<Win32DiskFileSys*>(targetFileSys);
    if (existed && (!disk || !bytes)) *existed = enginehost::FileExists(targetPath);
    if (!bytes) {
        // Nothing to map (an empty file, or a file that can't be mapped): the plain copy.
        const bool copied =
            targetFileSys->CopyFrom(source, targetPath, kCopyBlockSize, nullptr, nullptr, nullptr);
        if (!copied && error) *error = errno;
        return copied;
    }
    bool ok = false;
    OruFile* out =
        disk && existed ? disk->Create(targetPath, existed) : targetFileSys->Create(targetPath);
    if (out) {
        int64_t remaining = size - start;
        const char* next = bytes + start;
        // The write reads the bytes once, page after page: entering them all at once into the
        // page tables spares the system a fault for every few pages.
        enginehost::PrefetchMapped(next, static_cast<uint64_t>(remaining));
        while (remaining > 0) {
            const uint32_t n = remaining < kMappedWriteBlockSize ? static_cast<uint32_t>(remaining)
                                                                 : kMappedWriteBlockSize;
            if (out->Write(next, n) != n) break;
            next += n;
            remaining -= n;
        }
        ok = remaining == 0;
        // The reason of the failed write, before the clean-up below.
        if (!ok && error) *error = errno;
        out->UnmapAndClose();
    } else if (error) {
        *error = errno;
    }
    source->Unmap();
    return ok;
}

bool RemoveCopiedFile(const wxFileName& target) {
    if (!enginehost::FileExists(target.GetFullPath())) return false;
    return enginehost::RemoveFile(target.GetFullPath());
}

siDataFileCopyStep::siDataFileCopyStep(const wxFileName& src, const wxFileName& dst) {
    source = src;
    target = dst.GetFullPath();
    EnsureCreateDirStepForPath(dst.GetPath(wxPATH_GET_VOLUME));
}

bool siDataFileCopyStep::OnInstall() {
    const wxString src = source.GetFullPath(wxPATH_DOS);
    const wxString& dst = target;
    const bool programLike = IsProgramLike(source);
    if (!payloadFileSys || !diskFileSys) return false;

    // One lookup on the way that succeeds; the existence test only tells the two errors apart.
    OruFile* file = payloadFileSys->Open(src);
    if (!file) {
        if (!payloadFileSys->FileExists(src)) {
            wxLogError(
                enginehost::Translate(wxT("Unable to install '%s': The file was not found.")),
                enginehost::IsolateLeftToRight(source.GetFullName()));
        } else {
            wxLogError(
                enginehost::Translate(wxT("Unable to install '%s': The file could not be opened.")),
                enginehost::IsolateLeftToRight(source.GetFullName()));
        }
        return false;
    }

    for (;;) {
        // Whether a file stood at the target before this attempt, for the hint below.
        bool existed = false;
        int reason = 0;
        if (CopyOpenFile(diskFileSys, file, dst, &existed, &reason)) break;
        // A folder that could not be made shows here as a file the system can't find: the folder
        // is tried again, so that its own reason is the one told (a read-only or full drive), and
        // a retry once the cause is mended finds the folder made.
        if (reason == ENOENT) {
            const wxString folder = wxFileName(dst).GetPath(wxPATH_GET_VOLUME);
            if (!diskFileSys->DirExists(folder)) {
                errno = 0;
                if (!diskFileSys->MakeDirs(folder) && errno) reason = errno;
            }
        }
        // The box keeps its text and hint; the system's own reason goes beside it.
        if (reason) enginehost::LogReasonBesideTheBox(reason, dst);
        wxString hint;
        if (!existed) {
            hint = wxT("Perhaps the disk is full?");
        } else if (programLike) {
            hint = wxT("Perhaps a previous version of the software is still running?");
        } else {
            hint = wxT("Perhaps the file is still in use by another application?");
        }
        wxString message;
        message.Printf(enginehost::Translate(wxT("An error occured while creating '%s'")),
                       enginehost::IsolateLeftToRight(dst));
        message << wxT("\n") << enginehost::Translate(hint);
        const wxString caption = enginehost::WizardTitle();
        if (enginehost::AskRetryCancel(message, caption)) continue;
        if (enginehost::AskYesNo(enginehost::Translate(wxT("Are you sure you want to abort?")),
                                 nullptr, caption)) {
            // Left as it is, an installation would strand what it copied and set, with no
            // record and no uninstaller to remove it: it is undone, as a run that can't
            // complete is. A file that stood at this one's place (held by a running program,
            // or by another setup copying it now) is not this run's and stays. An extraction
            // keeps the files it has extracted: they are the user's to use.
            if (InstallerProgramBase* program = GetInstallerProgram()) {
                if (StepRecordFile* record = program->GetRecordFile())
                    record->RemoveUnwrittenTempFile();
                if (!IsExtractOnly()) program->AbandonInstallation(!existed);
                // An update's lock file goes as at any other end of the run.
                program->ReleaseUninstallLock();
            }
            wxLog::FlushActive();
            enginehost::ExitProcessNow(kAbortExitCode);
        }
    }
    byteCount = static_cast<uint64_t>(file->GetSize());
    file->UnmapAndClose();
    return true;
}

bool qviCopyStepBase::OnUninstall() {
    undoFailed = false;
    const InstallerProgramBase* program = GetInstallerProgram();
    const wxFileName folder = program ? program->GetInstallFolder() : wxFileName();
    const wxFileName file = GetTarget();
    if (folder.GetPath().empty() || !IsUndoablePath(file, folder)) return RemoveCopiedFile(file);
    // Removed by its own name from the installation folder: a link at its place goes as a link,
    // and a folder on the way that has become a link is never followed.
    const wxString path = WithoutDotFolders(file).GetFullPath();
    wxString link;
    switch (enginehost::RemoveEntryBelow(folder.GetPath(wxPATH_GET_VOLUME), false, path, false,
                                         &link)) {
        case enginehost::kEntryRemoved:
            return true;
        case enginehost::kEntryAbsent:
            return false;
        case enginehost::kEntryRefused:
            WarnLinkedPlace(link);
            return false;
        default: {
            // Said with the system's reason in the interface language, as a folder that stays
            // is, or with the reason beside the box when it has no wording of it.
            const int reason = errno ? errno : EIO;
            const wxString said =
                wxString::Format(enginehost::Translate(wxT("Could not delete %s")),
                                 enginehost::IsolateLeftToRight(path));
            wxLogError(wxT("%s"),
                       enginehost::WithReason(said, enginehost::SystemReason(reason, path)));
            undoFailed = true;
            return false;
        }
    }
}

void qviCopyStepBase::WriteRecord() { WriteRecordString(wxT("strTarget"), target); }

void qviCopyStepBase::ReadRecord() {
    wxString path;
    ReadRecordString(wxT("strTarget"), path);
    wxFileName file(path);
    // Copies go into the installation folder only; an entry naming another place is not ours.
    const InstallerProgramBase* program = GetInstallerProgram();
    ClearUnlessUndoable(file, path, program ? program->GetInstallFolder() : wxFileName());
    target = file.GetFullPath();
}

wxString qviCopyStepBase::GetDescription(const enginehost::PathFit& fit) {
    return enginehost::FitPath(fit, GetTarget(),
                               enginehost::Translate(wxT("Installing file '%s'")));
}
