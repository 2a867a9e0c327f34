// The file of a file on disk, opened in one of three modes, with whole-file mapping.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "base/orufile.h"

// The host's disposition (hostfile::kCreateAlways and the others) that opens a file in an open
// mode of Win32DiskFile (0 to 2); -1 for any other mode, which opens nothing.
int DispositionOf(int openMode);

class Win32DiskFile : public OruFile {
public:
    // Opens `path` (a native path) in mode 0 (create or empty, read-write), 1 (existing,
    // read-only) or 2 (open or create, read-write). An empty path or another mode opens nothing.
    // The file is shared by readers and held alone by a writer while it is open. `existed`, when
    // given with mode 0 or 2, receives whether a file stood at the path before.
    Win32DiskFile(const wxString& path, int openMode, bool* existed = nullptr);
    // Takes a descriptor already opened in the mode for the path (a file reached below a folder
    // without following links, hostfile::Beneath); -1 opens nothing.
    Win32DiskFile(int openedHandle, const wxString& path, int openMode);

    uint32_t Read(void* dest, uint32_t count) override;
    uint32_t Write(const void* src, uint32_t count) override;
    int64_t Tell() override;
    bool Truncate() override;
    int64_t Seek(int64_t offset, int origin) override;
    ~Win32DiskFile() override = default;
    // Closes the file and deletes the object; a mapping stays until DoUnmap (use UnmapAndClose).
    void Close() override;
    void* DoMap(int access) override;
    void DoUnmap() override;
    wxString GetName() override;

    bool IsOpen() const { return fileHandle >= 0; }

    // Descriptor of the open file; -1 when opening failed or after Close.
    int fileHandle = -1;
    // Bytes mapped at viewAddress (the host has no separate mapping object); 0 when none.
    int64_t mappingLength = 0;
    void* viewAddress = nullptr;
    wxString path;
};

// Seeks a bare descriptor as Win32DiskFile::Seek does.
int64_t SeekFileHandle(int fileHandle, int64_t offset, int origin);
