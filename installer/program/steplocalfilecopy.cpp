// The local-file copy step.
#include "installer/program/steplocalfilecopy.h"

#include <wx/log.h>

#include <cerrno>

#include "base/diskfilesys.h"
#include "base/filesys.h"
#include "base/orufile.h"
#include "installer/enginehost.h"
#include "installer/program/stepdatafilecopy.h"

siLocalFileCopyStep::siLocalFileCopyStep(const wxFileName& src, const wxFileName& dst) {
    source = src;
    target = dst.GetFullPath();
}

bool siLocalFileCopyStep::OnInstall() {
    const wxString src = source.GetFullPath();
    const wxString& dst = target;
    leftNoCopy = true;
    if (!diskFileSys) return false;
    // The running program (the uninstaller is a copy of it) is copied from the file that runs,
    // never from whatever bears its name by now: a setup replaced while it runs (a new download
    // over it, a build that links it anew) would leave another program, or a half-written one,
    // as the installation's uninstaller.
    const wxString opened =
        src == enginehost::GetProgramPath().GetFullPath() ? wxString(wxT("/proc/self/exe")) : src;
    if (!diskFileSys->FileExists(opened)) {
        wxLogError(enginehost::Translate(wxT("Unable to copy '%s': The file was not found.")),
                   enginehost::IsolateLeftToRight(src));
        return false;
    }
    OruFile* file = diskFileSys->Open(opened);
    if (!file) {
        wxLogError(enginehost::Translate(wxT("Unable to copy '%s': The file could not be opened.")),
                   enginehost::IsolateLeftToRight(src));
        return false;
    }
    // Written beside the target and renamed over it: the uninstaller in place may have other
    // names (its temporary copies are links to it where they can be), which must keep their
    // bytes. A failure leaves whatever stood there as it was, and no copy of this run's.
    auto* disk = dynamic_cast<Win32DiskFileSys*>(diskFileSys);
    errno = 0;
    const bool ok =
        disk ? disk->ReplaceFrom(file, dst)
             : diskFileSys->CopyFrom(file, dst, kCopyBlockSize, nullptr, nullptr, nullptr);
    const int reason = ok ? 0 : errno;
    leftNoCopy = !ok;
    if (ok) byteCount = static_cast<uint64_t>(file->GetSize());
    file->UnmapAndClose();
    if (!ok) {
        if (reason) enginehost::LogReasonBesideTheBox(reason, dst);
        wxLogError(
            enginehost::Translate(wxT("An error occured while copying '%s' to '%s' (disk full?).")),
            enginehost::IsolateLeftToRight(src), enginehost::IsolateLeftToRight(dst));
        return false;
    }
    return true;
}
