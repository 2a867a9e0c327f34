// The file system of the local disks. Names are native paths ("/" between folders); the names
// it lists are relative to the listed folder with "/" between their folders.
#pragma once

#include <memory>

#include "base/diskfile.h"
#include "base/filesys.h"
#include "platform/hostbeneath.h"

class Win32DiskFileSys : public FileSys {
public:
    Win32DiskFileSys() = default;
    ~Win32DiskFileSys() override = default;

    OruFile* Create(const wxString& name) override { return Create(name, nullptr); }
    // Create, telling whether a file stood at the name before (also when the file can't be
    // created): a caller that needs to know asks no question of its own.
    virtual OruFile* Create(const wxString& name, bool* existed);
    OruFile* Open(const wxString& name) override;
    OruFile* OpenReadWrite(const wxString& name) override;
    bool FileExists(const wxString& name) override;
    bool DirExists(const wxString& name) override;
    // `path` is a folder part and a mask ("/data/*.txt"); the mask matches as Windows masks do.
    int32_t List(Utf8StringList& list, const char* path, int flags) override;
    bool Delete(const wxString& name) override;
    bool Rename(const wxString& oldName, const wxString& newName) override;
    bool MakeDirs(const wxString& name) override;
    // As FileSys::CopyFrom; a copy of a program (a disk file with execute permission) stays one.
    bool CopyFrom(OruFile* source, const wxString& target, uint32_t bufferSize, void* buffer,
                  std::atomic<int64_t>* done, std::atomic<int64_t>* totalOrCancel) override;
    // Copies a disk file (from its position to its end) into a new file beside the target and
    // renames that over the target: whatever stood there is replaced, never written, so a file
    // that has other names as well (the uninstaller's temporary copies are such names of it)
    // keeps its bytes under them. A copy of a program stays one. A failure leaves the target as
    // it was.
    bool ReplaceFrom(OruFile* source, const wxString& target);
    bool GetFileTimes(const wxString& name, FileDateTime* modified, FileDateTime* created,
                      FileDateTime* accessed) override;
    // The creation time cannot be set on this host: that flag is ignored (a request without the
    // other two succeeds when the file exists).
    bool SetFileTimes(const wxString& name, const FileDateTime& time, bool setModified,
                      bool setCreated, bool setAccessed) override;
    bool GetFileSize(const wxString& name, int64_t* size) override;

    // Opens in mode 0, 1 or 2 like Create, Open and OpenReadWrite; records only mode 1.
    OruFile* OpenWithMode(const wxString& name, int openMode);

    // Confines what is written below a folder: files created or opened for writing, folders made
    // and files deleted below `folder` are reached from that folder without following a symbolic
    // link (hostfile::Beneath); the folder itself must not be one. A link standing at a file's
    // place is replaced by the file; one at a folder's place fails the operation. Paths elsewhere
    // are taken as before. An empty folder ends the confinement.
    void ConfineBelow(const wxString& folder);
    // Whether a path lies below the confining folder (false without confinement).
    bool IsConfined(const wxString& name) const { return Below(name, nullptr); }

private:
    // The part of a path below the confining folder; false without confinement or outside it.
    bool Below(const wxString& name, std::string* relative) const;
    bool CopyFrom(OruFile* source, const wxString& target, uint32_t bufferSize, void* buffer,
                  std::atomic<int64_t>* done, std::atomic<int64_t>* totalOrCancel, bool* existed);

    std::unique_ptr<hostfile::Beneath> beneath;
};

Win32DiskFileSys* CreateDiskFileSys();

// Makes a folder and every missing folder above it, through the host (which gives an installation
// for all users its folders' modes). A folder that another process made between the test and the
// creation counts as made. On failure `failed` names the folder that could not be made and `error`
// holds the system's reason (errno); either may be null.
bool MakeFolderPath(const wxString& name, wxString* failed, int* error);
