// The engine's adapter for the files it tests, reads, copies and removes outside its steps' own
// walks, and for the desktop's file types and busy cursor.
#include <errno.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/utils.h>

#include <memory>

#include "installer/enginehost.h"

namespace enginehost {

bool FileExists(const wxString& path) { return wxFileExists(path); }

bool EntryExists(const wxString& path) {
    return wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
}

bool GetFileSize(const wxString& path, uint64_t* size) {
    if (!wxFileExists(path)) return false;
    const wxULongLong bytes = wxFileName::GetSize(path);
    if (bytes == wxInvalidSize) return false;
    *size = bytes.GetValue();
    return true;
}

bool IsFileReadable(const wxString& path) { return wxFileName::IsFileReadable(path); }

bool RemoveFile(const wxString& path) {
    const wxString folder = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    errno = 0;
    const EntryRemoval removal = RemoveEntryBelow(folder, true, path, false);
    const int reason = errno;
    // A folder of its own is no walk's: the next removal opens its root anew.
    ForgetRemovalRoot();
    if (removal == kEntryRemoved) return true;
    const int error = reason ? reason : (removal == kEntryAbsent ? ENOENT : EIO);
    errno = error;
    wxLogSysError(_("File '%s' couldn't be removed"), path);
    // The log may have changed it; the caller reads the removal's reason.
    errno = error;
    return false;
}

bool CopyFile(const wxString& source, const wxString& target) {
    return wxCopyFile(source, target, false);
}

bool FileNamesIn(const wxString& folder, wxArrayString* names) {
    wxDir dir(folder);
    if (!dir.IsOpened()) return false;
    wxString entry;
    for (bool more = dir.GetFirst(&entry, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&entry)) {
        names->Add(entry);
    }
    return true;
}

bool FindFileType(const wxString& extension, const wxString& placeholder, bool* hasCommand,
                  wxString* command, wxString* mimeType) {
    std::unique_ptr<wxFileType> type(
        wxTheMimeTypesManager ? wxTheMimeTypesManager->GetFileTypeFromExtension(extension)
                              : nullptr);
    if (!type) return false;
    *hasCommand =
        type->GetOpenCommand(command, wxFileType::MessageParameters(placeholder, wxEmptyString));
    type->GetMimeType(mimeType);
    return true;
}

void BeginBusyCursor() { wxBeginBusyCursor(wxHOURGLASS_CURSOR); }

void EndBusyCursor() { wxEndBusyCursor(); }

}  // namespace enginehost
