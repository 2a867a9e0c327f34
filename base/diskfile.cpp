/*
 * Opens, reads, writes, seeks, truncates and maps host files through the hostfile layer. Open
 * modes 0 to 2 map to create-always, open-existing and open-always. A negative handle stands for
 * no open file, and Read, Write, Truncate and Seek then return 0, false or -1. A mapped view is
 * kept until DoUnmap. Close releases the handle and deletes the object.
 */
#include "base/diskfile.h"

#include "base/nativename.h"
#include "platform/hostfile.h"

int DispositionOf(int openMode) {
    static const int kDisposition[] = {hostfile::kCreateAlways, hostfile::kOpenExisting,
                                       hostfile::kOpenAlways};
    // Any other mode gives -1, and the constructor then opens nothing.
    return openMode < 0 || openMode > 2 ? -1 : kDisposition[openMode];
}

Win32DiskFile::Win32DiskFile(const wxString& path_, int openMode, bool* existed) : path(path_) {
    mode = openMode;
    if (existed) *existed = false;
    if (path.empty()) return;
    const int disposition = DispositionOf(openMode);
    if (disposition < 0) return;
    // Write access is asked for in every mode except 1, which opens an existing file.
    fileHandle = hostfile::Open(NativeNameBytes(path), openMode != 1, disposition, existed);
}

// Adopts a handle already opened elsewhere, so nothing reports whether the file existed.
Win32DiskFile::Win32DiskFile(int openedHandle, const wxString& path_, int openMode) : path(path_) {
    mode = openMode;
    fileHandle = openedHandle;
}

uint32_t Win32DiskFile::Read(void* dest, uint32_t count) {
    if (fileHandle < 0 || count == 0) return 0;
    return hostfile::Read(fileHandle, dest, count);
}

uint32_t Win32DiskFile::Write(const void* src, uint32_t count) {
    if (fileHandle < 0 || count == 0) return 0;
    return hostfile::Write(fileHandle, src, count);
}

// Seeking zero bytes from the current position yields the position.
int64_t Win32DiskFile::Tell() { return hostfile::Seek(fileHandle, 0, kFromCurrent); }

bool Win32DiskFile::Truncate() { return fileHandle >= 0 && hostfile::SetEndOfFile(fileHandle); }

int64_t Win32DiskFile::Seek(int64_t offset, int origin) {
    return SeekFileHandle(fileHandle, offset, origin);
}

void Win32DiskFile::Close() {
    if (fileHandle >= 0) hostfile::Close(fileHandle);
    fileHandle = -1;
    // Close deletes the object, so no member may be touched after it.
    delete this;
}

void* Win32DiskFile::DoMap(int access) {
    // A second map returns the cached view, whatever access is asked for.
    if (viewAddress) return viewAddress;
    if (access != kMapRead && access != kMapReadWrite) return nullptr;
    viewAddress = hostfile::Map(fileHandle, access == kMapReadWrite, &mappingLength);
    return viewAddress;
}

void Win32DiskFile::DoUnmap() {
    if (viewAddress) hostfile::Unmap(viewAddress, mappingLength);
    viewAddress = nullptr;
    mappingLength = 0;
}

wxString Win32DiskFile::GetName() { return path; }

int64_t SeekFileHandle(int fileHandle, int64_t offset, int origin) {
    if (fileHandle < 0) return -1;
    return hostfile::Seek(fileHandle, offset, origin);
}
