// The file system of the program file table: the constant block of named entries that the setup
// program carries (docs/table-format.md). Entries are opened as memory files over the stored
// bytes; entries created or rewritten at run time live in heap copies. The stored table itself
// is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/filesys.h"
#include "base/memfile.h"

class DataFileSys : public FileSys {
public:
    // Working-index flags of an entry.
    enum EntryFlags { kStored = 0, kHeapCopy = 1 };

    // Serves the table at `table`; a null address gives an empty file system. When `length` is
    // given, entries whose bytes would lie outside it are left out.
    explicit DataFileSys(const void* table, size_t length = SIZE_MAX);
    ~DataFileSys() override;

    // A new empty file; its bytes become the entry when it is closed.
    OruFile* Create(const wxString& name) override;
    // The entry's bytes in place (a memory file of mode 2); null when there is no such entry.
    OruFile* Open(const wxString& name) override;
    // The entry (or a new one) as a file whose bytes are stored back when it is closed.
    OruFile* OpenReadWrite(const wxString& name) override;
    bool FileExists(const wxString& name) override;
    // Whether some entry lies directly in the folder ("Files\App" or "Files\App\").
    bool DirExists(const wxString& name) override;
    // `path` is a folder part and a last component, which is not used (the table has no masks).
    int32_t List(Utf8StringList& list, const char* path, int flags) override;
    bool Delete(const wxString& name) override;
    bool Rename(const wxString& oldName, const wxString& newName) override;
    bool MakeDirs(const wxString& name) override;

    // Puts `size` bytes (the low 32 bits count) at `bytes` into the working index under `name`:
    // rewrites an entry of that name (ASCII case ignored) or appends a new one. Bytes other than
    // the entry's own are copied to the heap. False when the memory cannot be had.
    bool StoreEntry(const wxString& name, const void* bytes, int64_t size);

    // Entries: name, NUL, native address of the bytes, size (u32), flags (u32).
    MemFile* indexFile;

private:
    MemFile* OpenEntry(const std::string& name);
    // Offset in indexFile of the first entry of that name (ASCII case ignored); npos when none.
    size_t FindEntry(const std::string& name) const;
    // Makes the lookup tables anew from indexFile.
    void IndexEntries();
    // Adds the entry that starts at `offset` of indexFile to the lookup tables.
    void IndexEntry(size_t offset, const char* name, size_t length);
    // Puts a rebuilt working index in the place of the current one.
    void ReplaceIndex(MemFile* rebuilt);

    // The first entry of every name, keyed by the name with its ASCII letters in lower case, so
    // that a lookup costs the same in a table of ten thousand entries as in one of ten.
    std::unordered_map<std::string, size_t> firstEntry_;
    // The entries directly in each folder, in index order, keyed the same way by the folder part
    // of their names (with its trailing backslash; "" for the root), so that listing or testing
    // one folder does not walk the whole index.
    std::unordered_map<std::string, std::vector<size_t>> folderEntries_;
};

// The writable file of an entry: closing it stores its bytes into the table's working index.
class DataMemFile : public OruFile {
public:
    DataMemFile(MemFile* file, DataFileSys* owner, const wxString& name);

    OruFile* CreateBuffered(uint32_t sizeHint) override;
    uint32_t Read(void* dest, uint32_t count) override;
    uint32_t Write(const void* src, uint32_t count) override;
    int64_t Tell() override;
    int64_t Seek(int64_t offset, int origin) override;
    ~DataMemFile() override = default;
    void Close() override;
    void* DoMap(int access) override;
    void DoUnmap() override;
    wxString GetName() override;

    MemFile* memFile;
    DataFileSys* fileSys;
    wxString entryName;
};

DataFileSys* CreateDataFileSys(const void* table, size_t length = SIZE_MAX);
