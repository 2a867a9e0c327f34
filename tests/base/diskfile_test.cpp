// The disk file: its three open modes, positions past the end, mapping and the sharing rule.
#include "base/diskfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/common/testfiles.h"

using testfiles::ReadWholeFile;
using testfiles::TempDir;
using testfiles::WriteWholeFile;

namespace {

// Opens a disk file; null when it could not be opened.
Win32DiskFile* OpenDisk(const std::string& path, int mode) {
    // The constructor reports no failure by itself, so IsOpen is the only test of success; a
    // failed object is freed here, which lets every test compare the result with null.
    auto* f = new Win32DiskFile(wxString::FromUTF8(path.c_str()), mode);
    if (!f->IsOpen()) {
        delete f;
        return nullptr;
    }
    return f;
}

}  // namespace

// Both an empty name and mode 3, outside the modes 0, 1 and 2 used below, leave the file unopened,
// and the last check shows a failed open creates nothing on disk.
TEST(DiskFile, EmptyPathOrUnknownModeOpensNothing) {
    TempDir dir;
    Win32DiskFile empty(wxString(), 0);
    EXPECT_FALSE(empty.IsOpen());
    Win32DiskFile odd(wxString::FromUTF8((dir / "x").c_str()), 3);
    EXPECT_FALSE(odd.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(DiskFile, TheThreeModes) {
    TempDir dir;
    const std::string hundred(100, 'h');
    // Each row gives a mode, whether the file exists beforehand, and the outcome: mode 0 opens
    // either way and leaves the file empty, mode 1 needs an existing file and keeps its 100 bytes,
    // and mode 2 opens either way, keeping existing bytes or creating an empty file; size -1 marks
    // the row that never opens.
    struct Case {
        int mode;
        bool exists;
        bool opens;
        int64_t size;  // after opening
    } cases[] = {
        {0, true, true, 0},    {0, false, true, 0},  {1, true, true, 100},
        {1, false, false, -1}, {2, true, true, 100}, {2, false, true, 0},
    };
    for (const Case& c : cases) {
        std::string path = dir / ("f" + std::to_string(c.mode) + (c.exists ? "e" : "m"));
        if (c.exists) WriteWholeFile(path, hundred);
        Win32DiskFile* f = OpenDisk(path, c.mode);
        ASSERT_EQ(f != nullptr, c.opens) << path;
        if (!f) {
            // A mode 1 open of a missing file must not create it.
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        EXPECT_EQ(f->mode, c.mode);
        EXPECT_EQ(f->GetSize(), c.size) << path;
        EXPECT_EQ(f->Tell(), 0) << path;
        EXPECT_EQ(f->GetName(), wxString::FromUTF8(path.c_str()));
        f->Close();
        // Reading back after Close confirms the size seen while open, for example 0 for mode 0
        // over the 100-byte file, so mode 0 empties an existing file.
        EXPECT_EQ(static_cast<int64_t>(ReadWholeFile(path).size()), c.size) << path;
    }
}

TEST(DiskFile, ReadOnlyModeDoesNotWrite) {
    TempDir dir;
    WriteWholeFile(dir / "r", "abc");
    Win32DiskFile* f = OpenDisk(dir / "r", 1);
    ASSERT_NE(f, nullptr);
    // In mode 1 a write returns 0; the read of 8 then gets the 3 stored bytes, and a second read
    // at the end gets none.
    EXPECT_EQ(f->Write("xyz", 3), 0u);
    char buf[8] = {};
    EXPECT_EQ(f->Read(buf, 8), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(f->Read(buf, 8), 0u);
    EXPECT_FALSE(f->Truncate());
    f->Close();
    EXPECT_EQ(ReadWholeFile(dir / "r"), "abc");
}

TEST(DiskFile, SeekingPastTheEndAndTruncating) {
    TempDir dir;
    WriteWholeFile(dir / "f", std::string(100, 'a'));
    Win32DiskFile* f = OpenDisk(dir / "f", 2);
    ASSERT_NE(f, nullptr);
    // Seeking 10 past the end of 100 bytes gives position 110 without growing the file; the
    // one-byte write at 110 then makes the size 111.
    EXPECT_EQ(f->Seek(10, OruFile::kFromEnd), 110);
    EXPECT_EQ(f->GetSize(), 100);
    EXPECT_EQ(f->Tell(), 110);  // GetSize put the position back
    EXPECT_TRUE(f->IsEof());
    EXPECT_EQ(f->Write("z", 1), 1u);
    EXPECT_EQ(f->GetSize(), 111);
    // A position before the start and an unknown origin value 7 both return -1.
    EXPECT_EQ(f->Seek(-1, OruFile::kFromStart), -1);
    EXPECT_EQ(f->Seek(0, 7), -1);
    EXPECT_EQ(f->SeekSet(40), 40);
    // Truncate cuts the file at the current position, here 40, so the file keeps its first 40
    // bytes.
    EXPECT_TRUE(f->Truncate());
    EXPECT_EQ(f->GetSize(), 40);
    f->Close();
    EXPECT_EQ(ReadWholeFile(dir / "f"), std::string(40, 'a'));
}

TEST(DiskFile, Mapping) {
    TempDir dir;
    WriteWholeFile(dir / "f", "mapped bytes");
    WriteWholeFile(dir / "empty", "");

    Win32DiskFile* ro = OpenDisk(dir / "f", 1);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(ro->DoMap(OruFile::kMapReadWrite), nullptr);  // a reader cannot map for writing
    void* view = ro->DoMap(OruFile::kMapRead);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::memcmp(view, "mapped bytes", 12), 0);
    // A second read mapping returns the view that already exists instead of making another.
    EXPECT_EQ(ro->DoMap(OruFile::kMapRead), view);
    ro->DoUnmap();
    // DoUnmap clears viewAddress, so the next DoMap builds a fresh view.
    EXPECT_EQ(ro->viewAddress, nullptr);
    EXPECT_NE(ro->DoMap(OruFile::kMapRead), nullptr);
    ro->DoUnmap();  // a view keeps the file open (and so in use) until it is released
    ro->UnmapAndClose();

    Win32DiskFile* empty = OpenDisk(dir / "empty", 2);
    ASSERT_NE(empty, nullptr);
    // An empty file has no bytes to map, so DoMap gives null with kMapRead and with 0 alike.
    EXPECT_EQ(empty->DoMap(OruFile::kMapRead), nullptr);
    EXPECT_EQ(empty->DoMap(0), nullptr);
    empty->UnmapAndClose();

    Win32DiskFile* rw = OpenDisk(dir / "f", 2);
    ASSERT_NE(rw, nullptr);
    char* bytes = static_cast<char*>(rw->Map(OruFile::kMapReadWrite));
    ASSERT_NE(bytes, nullptr);
    // A change made through a read-write view is in the file once UnmapAndClose returns.
    bytes[0] = 'M';
    rw->UnmapAndClose();
    EXPECT_EQ(ReadWholeFile(dir / "f"), "Mapped bytes");
}

TEST(DiskFile, ReadersShareAWriterIsAlone) {
    TempDir dir;
    const std::string path = dir / "shared";
    WriteWholeFile(path, "keep me");

    Win32DiskFile* r1 = OpenDisk(path, 1);
    Win32DiskFile* r2 = OpenDisk(path, 1);
    ASSERT_NE(r1, nullptr);
    EXPECT_NE(r2, nullptr);
    // While it is read, nobody may write it, and it is not emptied by a failed create.
    EXPECT_EQ(OpenDisk(path, 0), nullptr);
    EXPECT_EQ(OpenDisk(path, 2), nullptr);
    EXPECT_EQ(ReadWholeFile(path), "keep me");
    r1->Close();
    r2->Close();

    // Once both readers have closed, a writer can open, and while it is open neither a reader nor
    // a second writer can.
    Win32DiskFile* w = OpenDisk(path, 2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(OpenDisk(path, 1), nullptr);
    EXPECT_EQ(OpenDisk(path, 2), nullptr);
    w->Close();

    Win32DiskFile* again = OpenDisk(path, 1);
    EXPECT_NE(again, nullptr);
    if (again) again->Close();
}

TEST(DiskFile, ARunningProgramCannotBeOpenedForWriting) {
    char self[4096];
    // readlink does not end the name with a zero byte, so one byte is kept free and the terminator
    // is added by hand.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    // The running test program's own file refuses both writing modes but still opens for reading.
    EXPECT_EQ(OpenDisk(self, 2), nullptr);
    EXPECT_EQ(OpenDisk(self, 0), nullptr);
    Win32DiskFile* r = OpenDisk(self, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->GetSize(), 0);
    r->Close();
}

TEST(DiskFile, FoldersAreNotFiles) {
    TempDir dir;
    // A folder opens in neither the reading mode nor the writing mode.
    EXPECT_EQ(OpenDisk(dir.path().string(), 1), nullptr);
    EXPECT_EQ(OpenDisk(dir.path().string(), 2), nullptr);
}

TEST(DiskFile, CreatedProgramsAreExecutable) {
    TempDir dir;
    for (const char* name : {"Tool.exe", "TOOL2.EXE", "notes.txt"}) {
        Win32DiskFile* f = OpenDisk(dir / name, 0);
        ASSERT_NE(f, nullptr);
        f->Close();
        struct stat st;
        ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
        bool exe = std::string(name) != "notes.txt";
        // 0100 is the owner execute bit; names ending in .exe get it whatever their case, and the
        // .txt name does not.
        EXPECT_EQ((st.st_mode & 0100) != 0, exe) << name;
    }
}
