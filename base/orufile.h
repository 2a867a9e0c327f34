// The abstract file: a byte stream with a 64-bit position, a counted whole-file mapping and
// text helpers built on the virtual operations.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "base/strlist.h"
#include "base/utf8string.h"

class OruFile {
public:
    enum OpenMode { kCreated = 0, kReadOnly = 1, kReadWrite = 2, kNoMode = 3 };
    enum Origin { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };
    enum Access { kMapRead = 1, kMapReadWrite = 2 };

    OruFile() = default;
    OruFile(const OruFile&) = delete;
    OruFile& operator=(const OruFile&) = delete;

    // Wraps this file in a BufferedFile, which owns it from then on.
    virtual OruFile* CreateBuffered(uint32_t sizeHint);
    virtual uint32_t Read(void* dest, uint32_t count) = 0;
    virtual uint32_t Write(const void* src, uint32_t count) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t GetSize();
    virtual bool IsEof();
    virtual bool Truncate();
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual ~OruFile() = default;
    // Releases the file and deletes this object.
    virtual void Close() = 0;
    virtual void* DoMap(int access) = 0;
    virtual void DoUnmap() = 0;
    virtual wxString GetName();

    void* Map(int access);
    void Unmap();
    void UnmapAndClose();
    static void UnmapAndClose(OruFile** file);

    int64_t SeekSet(int64_t offset) { return Seek(offset, kFromStart); }
    int64_t SeekCur(int64_t offset) { return Seek(offset, kFromCurrent); }
    int64_t SeekEnd() { return Seek(0, kFromEnd); }

    bool ReadExact(void* dest, uint32_t count);
    bool WriteExact(const void* src, uint32_t count);
    uint8_t ReadByte();
    uint32_t ReadUInt32();
    uint32_t WriteUInt32(uint32_t value);
    uint32_t WriteStringZ(const char* text);
    uint32_t WriteLine(const char* text);

    Utf8String ReadString();
    Utf8String ReadLine();
    enum ReadLinesFlags { kReadNulTerminated = 1, kReportFinalEmptyLine = 2 };
    int32_t ReadLines(Utf8StringList& list, int flags);
    uint32_t WriteText(const char* text, int kind);
    bool WriteLines(const Utf8StringList& list, int kind, bool terminateLast);

    int32_t mode = kNoMode;
    int32_t mapCount = 0;
    void* mappedView = nullptr;
};

// Where a seek of a file with a known size lands: `offset` from the start, the current position
// or the end (origin 0, 1, 2; any other origin goes to `otherOrigin`), kept within 0 ... size.
int64_t ClampedSeekTarget(int64_t offset, int origin, int64_t position, int64_t size,
                          int64_t otherOrigin);

// Puts a file back at the position it had when this object was made.
class FilePositionSaver {
public:
    explicit FilePositionSaver(OruFile* file) : file_(file), pos_(file->Tell()) {}
    ~FilePositionSaver() { file_->SeekSet(pos_); }
    FilePositionSaver(const FilePositionSaver&) = delete;
    FilePositionSaver& operator=(const FilePositionSaver&) = delete;

private:
    OruFile* file_;
    int64_t pos_;
};
