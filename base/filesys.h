// The abstract file system: one interface over the local disk and the program's file table, with
// copying, whole-file line reading and writing, a queue of names to open, and an optional list
// file that records the name of every file opened for reading.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdint>

#include "base/orufile.h"
#include "base/strlist.h"

// A file time in local time.
struct FileDateTime {
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
};

// Whether the record names a moment that exists, within the years file times span (1601 to
// 30827): 30 February, hour 24 or month 13 do not.
bool IsValidFileDate(const FileDateTime& time);

class FileSys {
public:
    // Flags of List and QueueFiles.
    enum ListFlags { kRecurse = 1, kFolders = 2, kKeepPrefix = 4 };
    // Flags of WriteLines.
    enum WriteLinesFlags { kAppend = 1, kNoFinalTerminator = 2 };
    // The value of a copy's total word that cancels it.
    static const int64_t kCopyCancelled = -1;

    FileSys() = default;
    FileSys(const FileSys&) = delete;
    FileSys& operator=(const FileSys&) = delete;
    virtual ~FileSys();

    // Create (or empty) a file for reading and writing.
    virtual OruFile* Create(const wxString& name) = 0;
    // Open an existing file for reading; records the name in the list file when one is set.
    virtual OruFile* Open(const wxString& name) = 0;
    // Open for reading and writing, creating the file when missing.
    virtual OruFile* OpenReadWrite(const wxString& name) = 0;
    virtual bool FileExists(const wxString& name) = 0;
    virtual bool DirExists(const wxString& name) = 0;
    // Appends the names found at `path` (a folder part and a last component, the mask) to `list`
    // and returns how many were appended.
    virtual int32_t List(Utf8StringList& list, const char* path, int flags) = 0;
    virtual bool Delete(const wxString& name) = 0;
    virtual bool Rename(const wxString& oldName, const wxString& newName) = 0;
    // Create the folder and every missing parent.
    virtual bool MakeDirs(const wxString& name) = 0;

    // Copies the file `source` of this file system to `target`; see CopyFrom.
    virtual bool Copy(const wxString& source, const wxString& target, uint32_t bufferSize,
                      void* buffer, std::atomic<int64_t>* done,
                      std::atomic<int64_t>* totalOrCancel);
    // Copies `source` from its current position to its end into a new file `target` of this
    // file system, in chunks of `bufferSize` through `buffer` (allocated when null). `done`
    // receives the bytes copied so far; `totalOrCancel` receives the byte count to copy, and
    // when it holds kCopyCancelled (before or during the copy) the copy stops and fails. The
    // source's position is put back. A target left incomplete is not deleted.
    virtual bool CopyFrom(OruFile* source, const wxString& target, uint32_t bufferSize,
                          void* buffer, std::atomic<int64_t>* done,
                          std::atomic<int64_t>* totalOrCancel);
    // Lists `path` into the queue of names to open; returns the count queued.
    virtual int32_t QueueFiles(const char* path, int flags);
    // Opens the next queued name that still exists; null when the queue runs out.
    virtual OruFile* OpenNextQueued();
    // Appends the file's lines (OruFile::ReadLines flags) to `list`; -1 when it cannot be opened.
    virtual int32_t ReadLines(const wxString& name, Utf8StringList& list, int flags);
    // Writes `list` with the terminator `kind` (0 none, 1 NUL, 2 CR, 3 LF, 4 CR LF).
    virtual bool WriteLines(const wxString& name, const Utf8StringList& list, int flags, int kind);
    virtual bool GetFileTimes(const wxString& name, FileDateTime* modified, FileDateTime* created,
                              FileDateTime* accessed);
    virtual bool SetFileTimes(const wxString& name, const FileDateTime& time, bool setModified,
                              bool setCreated, bool setAccessed);
    virtual bool GetFileSize(const wxString& name, int64_t* size);
    // Creates (empties) the list file and turns recording on.
    virtual void CreateListFile(const wxString& name);
    // An empty name turns recording off.
    virtual void SetListFileName(const wxString& name);
    // Appends the name to the list file unless a line already holds it (ASCII case ignored).
    virtual void AddToListFile(const wxString& name);

    wxString listFileName;
    Utf8StringList pendingNames;

private:
    // Set while AddToListFile works, so that opening the list file itself records nothing.
    bool recordingName_ = false;
};
