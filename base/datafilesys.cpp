#include "base/datafilesys.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/nativename.h"

namespace {

// Size of an entry's fields after its name in the working index.
const size_t kFieldsSize = sizeof(void*) + 4 + 4;

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

bool EqualNoCase(const char* a, size_t na, const char* b, size_t nb) {
    if (na != nb) return false;
    for (size_t i = 0; i < na; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// Up to and including the last backslash; empty when there is none.
std::string FolderPart(const std::string& name) {
    size_t slash = name.rfind('\\');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string Utf8Of(const wxString& s) { return NativeNameBytes(s); }

// The name with its ASCII letters in lower case: names that compare equal ignoring ASCII case
// have the same key.
std::string FoldedKey(const char* name, size_t length) {
    std::string key(name, length);
    for (char& c : key) c = Fold(c);
    return key;
}

// One entry of the working index, as found by a walk.
struct Entry {
    size_t offset;  // of the entry's first byte in the index
    const char* name;
    size_t nameLength;
    uint8_t* fields;  // where address, size and flags are kept
    uint8_t* Address() const {
        uint8_t* p;
        std::memcpy(&p, fields, sizeof p);
        return p;
    }
    uint32_t Size() const { return LoadU32(fields + sizeof(void*)); }
    uint32_t Flags() const { return LoadU32(fields + sizeof(void*) + 4); }
    void SetAddress(uint8_t* p) { std::memcpy(fields, &p, sizeof p); }
    void SetSize(uint32_t n) { std::memcpy(fields + sizeof(void*), &n, 4); }
    void SetFlags(uint32_t f) { std::memcpy(fields + sizeof(void*) + 4, &f, 4); }
};

// Calls f(entry) for each entry of the index in order until f returns false.
template <class F>
void Walk(MemFile* index, F f) {
    uint8_t* data = index->data;
    const size_t size = static_cast<size_t>(index->size);
    size_t pos = 0;
    while (data && pos < size) {
        const char* name = reinterpret_cast<const char*>(data + pos);
        size_t length = strnlen(name, size - pos);
        if (pos + length + 1 + kFieldsSize > size) break;
        Entry e{pos, name, length, data + pos + length + 1};
        if (!f(e)) break;
        pos += length + 1 + kFieldsSize;
    }
}

// The entry that starts at `offset` of a well-formed index.
Entry EntryAt(MemFile* index, size_t offset) {
    const char* name = reinterpret_cast<const char*>(index->data + offset);
    const size_t length = std::strlen(name);
    return Entry{offset, name, length, index->data + offset + length + 1};
}

// Appends an entry and returns its offset.
size_t AppendEntry(MemFile* index, const char* name, size_t nameLength, const uint8_t* address,
                   uint32_t size, uint32_t flags) {
    uint8_t fields[kFieldsSize];
    std::memcpy(fields, &address, sizeof address);
    std::memcpy(fields + sizeof(void*), &size, 4);
    std::memcpy(fields + sizeof(void*) + 4, &flags, 4);
    const size_t offset = static_cast<size_t>(index->SeekEnd());
    index->Write(name, static_cast<uint32_t>(nameLength));
    index->Write("", 1);
    index->Write(fields, sizeof fields);
    return offset;
}

// A copy of the working index in which each entry of that name (ASCII case ignored) is handed
// to `matched`, which may append it in another form, instead of being copied as it is.
template <class F>
MemFile* CopyIndex(MemFile* index, const std::string& name, F matched) {
    MemFile* copy = CreateMemFile();
    Walk(index, [&](Entry& e) {
        if (EqualNoCase(e.name, e.nameLength, name.data(), name.size())) {
            matched(copy, e);
        } else {
            AppendEntry(copy, e.name, e.nameLength, e.Address(), e.Size(), e.Flags());
        }
        return true;
    });
    return copy;
}

}  // namespace

DataFileSys* CreateDataFileSys(const void* table, size_t length) {
    return new DataFileSys(table, length);
}

DataFileSys::DataFileSys(const void* table, size_t length) : indexFile(CreateMemFile()) {
    if (!table || length < 4) return;
    const uint8_t* base = static_cast<const uint8_t*>(table);
    const uint8_t* index = base + 4;
    uint64_t indexSize = LoadU32(base);
    if (length != SIZE_MAX && indexSize > length - 4) indexSize = length - 4;
    uint64_t pos = 0;
    while (pos < indexSize) {
        const char* name = reinterpret_cast<const char*>(index + pos);
        size_t nameLength = strnlen(name, static_cast<size_t>(indexSize - pos));
        if (pos + nameLength + 1 + 12 > indexSize) break;  // a cut entry ends the index
        const uint8_t* fields = index + pos + nameLength + 1;
        uint32_t offset = LoadU32(fields);
        uint32_t size = LoadU32(fields + 4);
        pos += nameLength + 1 + 12;
        if (length != SIZE_MAX && 4 + static_cast<uint64_t>(offset) + size > length) continue;
        // Stored bytes are never owned, whatever the stored flags say.
        AppendEntry(indexFile, name, nameLength, index + offset, size, kStored);
    }
    IndexEntries();
}

DataFileSys::~DataFileSys() {
    Walk(indexFile, [](Entry& e) {
        if (e.Flags() == kHeapCopy) std::free(e.Address());
        return true;
    });
    indexFile->UnmapAndClose();
}

void DataFileSys::IndexEntries() {
    firstEntry_.clear();
    folderEntries_.clear();
    Walk(indexFile, [&](Entry& e) {
        IndexEntry(e.offset, e.name, e.nameLength);
        return true;
    });
}

void DataFileSys::IndexEntry(size_t offset, const char* name, size_t length) {
    // The first entry of a name is the one every lookup finds.
    firstEntry_.emplace(FoldedKey(name, length), offset);
    size_t folderLength = length;
    while (folderLength > 0 && name[folderLength - 1] != '\\') --folderLength;
    folderEntries_[FoldedKey(name, folderLength)].push_back(offset);
}

size_t DataFileSys::FindEntry(const std::string& name) const {
    auto found = firstEntry_.find(FoldedKey(name.data(), name.size()));
    return found == firstEntry_.end() ? std::string::npos : found->second;
}

MemFile* DataFileSys::OpenEntry(const std::string& name) {
    const size_t offset = FindEntry(name);
    if (offset == std::string::npos) return nullptr;
    Entry e = EntryAt(indexFile, offset);
    if (e.Flags() == kHeapCopy) return CreateMemFileOver(e.Address(), e.Size());
    // The stored table is read-only: a write first moves the file to a copy of its own.
    return CreateReadOnlyMemFileOver(e.Address(), e.Size());
}

OruFile* DataFileSys::Create(const wxString& name) {
    return new DataMemFile(CreateMemFile(), this, name);
}

OruFile* DataFileSys::Open(const wxString& name) {
    AddToListFile(name);
    return OpenEntry(Utf8Of(name));
}

OruFile* DataFileSys::OpenReadWrite(const wxString& name) {
    AddToListFile(name);
    MemFile* file = OpenEntry(Utf8Of(name));
    if (!file) return Create(name);
    return new DataMemFile(file, this, name);
}

bool DataFileSys::FileExists(const wxString& name) {
    return FindEntry(Utf8Of(name)) != std::string::npos;
}

bool DataFileSys::DirExists(const wxString& name) {
    std::string folder = Utf8Of(name);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folderEntries_.count(FoldedKey(folder.data(), folder.size())) != 0;
}

int32_t DataFileSys::List(Utf8StringList& list, const char* path, int flags) {
    const uint32_t before = list.count;
    const std::string folder = FolderPart(path ? path : "");
    std::unordered_set<std::string> foldersAdded;
    auto add = [&](const Entry& e, size_t partLength) {
        const std::string name(e.name, e.nameLength);
        if (flags & kFolders) {
            // Each folder once, as the first of its entries writes it.
            if (foldersAdded.insert(FoldedKey(e.name, partLength)).second)
                list.Add(name.substr(0, partLength).c_str());
        } else if (flags & kKeepPrefix) {
            list.Add(name.c_str());
        } else {
            list.Add(name.substr(partLength).c_str());
        }
    };
    if (!(flags & kRecurse)) {
        auto found = folderEntries_.find(FoldedKey(folder.data(), folder.size()));
        if (found != folderEntries_.end()) {
            for (size_t offset : found->second) add(EntryAt(indexFile, offset), folder.size());
        }
        return static_cast<int32_t>(list.count - before);
    }
    Walk(indexFile, [&](Entry& e) {
        const std::string part = FolderPart(std::string(e.name, e.nameLength));
        if (part.size() >= folder.size() &&
            EqualNoCase(part.data(), folder.size(), folder.data(), folder.size())) {
            add(e, part.size());
        }
        return true;
    });
    return static_cast<int32_t>(list.count - before);
}

void DataFileSys::ReplaceIndex(MemFile* rebuilt) {
    indexFile->UnmapAndClose();
    indexFile = rebuilt;
    IndexEntries();
}

bool DataFileSys::Delete(const wxString& name) {
    ReplaceIndex(CopyIndex(indexFile, Utf8Of(name), [](MemFile*, const Entry& e) {
        if (e.Flags() == kHeapCopy) std::free(e.Address());
    }));
    return true;
}

bool DataFileSys::Rename(const wxString& oldName, const wxString& newName) {
    const std::string to = Utf8Of(newName);
    bool renamed = false;
    ReplaceIndex(CopyIndex(indexFile, Utf8Of(oldName), [&](MemFile* rebuilt, const Entry& e) {
        renamed = true;
        AppendEntry(rebuilt, to.data(), to.size(), e.Address(), e.Size(), e.Flags());
    }));
    return renamed;
}

bool DataFileSys::MakeDirs(const wxString&) { return true; }

bool DataFileSys::StoreEntry(const wxString& name, const void* bytes, int64_t size) {
    const std::string key = Utf8Of(name);
    const uint32_t n = static_cast<uint32_t>(size);
    const size_t offset = FindEntry(key);
    if (offset != std::string::npos) {
        Entry e = EntryAt(indexFile, offset);
        if (e.Address() == bytes) {
            // The file wrote into the entry's own copy: only its length changed.
            e.SetSize(n);
            return true;
        }
    }
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (!copy) return false;
    if (n) std::memcpy(copy, bytes, n);
    if (offset != std::string::npos) {
        Entry e = EntryAt(indexFile, offset);
        if (e.Flags() == kHeapCopy) std::free(e.Address());
        e.SetAddress(copy);
        e.SetSize(n);
        e.SetFlags(kHeapCopy);
        return true;
    }
    const size_t added = AppendEntry(indexFile, key.data(), key.size(), copy, n, kHeapCopy);
    IndexEntry(added, key.data(), key.size());
    return true;
}

DataMemFile::DataMemFile(MemFile* file, DataFileSys* owner, const wxString& name)
    : memFile(file), fileSys(owner), entryName(name) {}

OruFile* DataMemFile::CreateBuffered(uint32_t) { return this; }

uint32_t DataMemFile::Read(void* dest, uint32_t count) { return memFile->Read(dest, count); }

uint32_t DataMemFile::Write(const void* src, uint32_t count) { return memFile->Write(src, count); }

int64_t DataMemFile::Tell() { return memFile->Tell(); }

int64_t DataMemFile::Seek(int64_t offset, int origin) { return memFile->Seek(offset, origin); }

void DataMemFile::Close() {
    const void* bytes = memFile->Map(kMapRead);
    fileSys->StoreEntry(entryName, bytes, memFile->GetSize());
    memFile->UnmapAndClose();
    delete this;
}

void* DataMemFile::DoMap(int access) {
    // A view to write through must be the file's own: over a stored entry, that is a private
    // copy of its bytes (the table itself is read-only), stored back when the file is closed.
    return memFile->Map(access == kMapReadWrite ? kMapReadWrite : kMapRead);
}

void DataMemFile::DoUnmap() { memFile->Unmap(); }

wxString DataMemFile::GetName() { return entryName; }
