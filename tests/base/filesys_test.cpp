// What every file system shares: copying in chunks with its counters and cancel word, whole-file
// lines, the queue of names to open, and the list file of names opened for reading.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/datafilesys.h"
#include "base/diskfilesys.h"
#include "probe_file.h"
#include "tests/common/testfiles.h"

using testfiles::ReadWholeFile;
using testfiles::TempDir;
using testfiles::WriteWholeFile;

namespace {

// Same helper as in the disk tests: a UTF-8 path turned into a wxString.
wxString W(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// A file that only counts what is written to it, and may cancel the copy after some writes.
class SinkFile : public OruFile {
public:
    // Kept in the file system rather than the sink, because Close deletes the sink and the tests
    // read the log afterwards; assigning Log() resets it between copies.
    struct Log {
        std::vector<uint32_t> writes;
        std::vector<int64_t> doneBefore;  // the done counter when each write arrived
        std::atomic<int64_t>* done = nullptr;
        // The word the sink sets to kCopyCancelled; the tests point it at the last CopyFrom
        // argument.
        std::atomic<int64_t>* cancelWord = nullptr;
        // SIZE_MAX means the sink never cancels.
        size_t cancelAfter = SIZE_MAX;
        // The cancel word's value when the first write arrives, showing what CopyFrom had stored
        // there before writing.
        int64_t wordAtFirstWrite = 0;
        bool closed = false;
    };
    explicit SinkFile(Log* log) : log_(log) { mode = kCreated; }
    uint32_t Read(void*, uint32_t) override { return 0; }
    // Accepts every byte and reports the full count, so the sink never makes a copy fail; a done
    // value of -1 means no counter was given.
    uint32_t Write(const void*, uint32_t count) override {
        log_->writes.push_back(count);
        log_->doneBefore.push_back(log_->done ? log_->done->load() : -1);
        if (log_->cancelWord && log_->writes.size() == 1) {
            log_->wordAtFirstWrite = log_->cancelWord->load();
        }
        // Once the number of writes reaches cancelAfter the word is set, so CopyFrom must stop
        // after exactly that many writes.
        if (log_->cancelWord && log_->writes.size() >= log_->cancelAfter) {
            log_->cancelWord->store(FileSys::kCopyCancelled);
        }
        pos_ += count;
        return count;
    }
    int64_t Tell() override { return pos_; }
    int64_t Seek(int64_t offset, int) override { return pos_ = offset; }
    // Marks the close before deleting itself; closed shows CopyFrom closed its target, also on a
    // failed copy.
    void Close() override {
        log_->closed = true;
        delete this;
    }
    void* DoMap(int) override { return nullptr; }
    void DoUnmap() override {}

private:
    Log* log_;
    int64_t pos_ = 0;
};

// A file system whose Create hands out sinks; nothing else is needed by CopyFrom.
class SinkFileSys : public FileSys {
public:
    SinkFile::Log log;
    // Makes Create return null, to test a copy whose target cannot be made.
    bool refuseCreate = false;
    OruFile* Create(const wxString&) override {
        return refuseCreate ? nullptr : new SinkFile(&log);
    }
    OruFile* Open(const wxString&) override { return nullptr; }
    OruFile* OpenReadWrite(const wxString&) override { return nullptr; }
    bool FileExists(const wxString&) override { return false; }
    bool DirExists(const wxString&) override { return false; }
    int32_t List(Utf8StringList&, const char*, int) override { return 0; }
    bool Delete(const wxString&) override { return false; }
    bool Rename(const wxString&, const wxString&) override { return false; }
    bool MakeDirs(const wxString&) override { return false; }
};

}  // namespace

// 150000 bytes in 0x10000 chunks make 65536 + 65536 + 18928; doneBefore shows done advances after
// each write, and total ends at the full size.
TEST(CopyFrom, CopiesInChunksAndCounts) {
    SinkFileSys fs;
    std::atomic<int64_t> done{0}, total{0};
    fs.log.done = &done;
    auto* src = new ProbeFile();
    src->virtualSize = 150000;
    EXPECT_TRUE(fs.CopyFrom(src, "t", 0x10000, nullptr, &done, &total));
    EXPECT_EQ(fs.log.writes, (std::vector<uint32_t>{65536, 65536, 18928}));
    EXPECT_EQ(fs.log.doneBefore, (std::vector<int64_t>{0, 65536, 131072}));
    EXPECT_EQ(done.load(), 150000);
    EXPECT_EQ(total.load(), 150000);
    EXPECT_TRUE(fs.log.closed);
    // The source is put back at the position it had before the copy, here 0.
    EXPECT_EQ(src->Tell(), 0);
    src->Close();
}

TEST(CopyFrom, StartsAtTheSourcePositionAndPutsItBack) {
    TempDir dir;
    Win32DiskFileSys fs;
    std::string content(5000, '\0');
    // Byte i holds i * 7, so a chunk copied to the wrong place shows up in the comparison.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    auto* src = new ProbeFile(content);
    src->SeekSet(1000);
    char buffer[300];
    // The caller's 300-byte buffer, with the chunk size matching it: the 4000 bytes after position
    // 1000 take 13 full chunks and one of 100.
    EXPECT_TRUE(fs.CopyFrom(src, W(dir / "out"), sizeof buffer, buffer, nullptr, nullptr));
    EXPECT_EQ(ReadWholeFile(dir / "out"), content.substr(1000));
    EXPECT_EQ(src->Tell(), 1000);

    src->SeekEnd();
    // At the end of the source nothing is left to copy, yet the target is still created, empty.
    EXPECT_TRUE(fs.CopyFrom(src, W(dir / "empty"), 0x10000, nullptr, nullptr, nullptr));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "empty"));
    EXPECT_EQ(ReadWholeFile(dir / "empty"), "");
    src->Close();
}

TEST(CopyFrom, CancelWordAndFailures) {
    SinkFileSys fs;
    auto* src = new ProbeFile(std::string(1000, 'x'));

    // A word that already holds kCopyCancelled stops the copy before any write.
    std::atomic<int64_t> cancel{FileSys::kCopyCancelled};
    EXPECT_FALSE(fs.CopyFrom(src, "t", 100, nullptr, nullptr, &cancel));
    EXPECT_TRUE(fs.log.closed);  // the target was made (empty) and closed
    EXPECT_TRUE(fs.log.writes.empty());

    std::atomic<int64_t> word{0};
    fs.log.cancelWord = &word;
    // From position 10 the 990 bytes would need ten 100-byte chunks; the sink cancels on the
    // third, and the source goes back to 10.
    fs.log.cancelAfter = 3;
    src->SeekSet(10);
    EXPECT_FALSE(fs.CopyFrom(src, "t", 100, nullptr, nullptr, &word));
    EXPECT_EQ(fs.log.writes.size(), 3u);
    EXPECT_EQ(src->Tell(), 10);

    fs.refuseCreate = true;
    EXPECT_FALSE(fs.CopyFrom(src, "t", 100, nullptr, nullptr, nullptr));

    // A source that ends early fails the copy.
    fs.refuseCreate = false;
    // Clears the cancel settings left from above, so only the short source can fail this copy.
    fs.log = SinkFile::Log();
    // Content ends at 250: two full chunks are written, then the third read comes up short and
    // nothing more is written.
    src->contentEnd = 250;
    src->SeekSet(0);
    EXPECT_FALSE(fs.CopyFrom(src, "t", 100, nullptr, nullptr, nullptr));
    EXPECT_EQ(fs.log.writes, (std::vector<uint32_t>{100, 100}));
    src->Close();
}

// Counts that do not fit in 32 bits: 4 GiB exactly must not make a zero chunk, and 4 GiB - 1
// must not read as the cancel value. The sink cancels after the first chunk to keep it short.
TEST(CopyFrom, CountsInSixtyFourBits) {
    // Each count is put after position 100, so remaining is exactly what is left to copy from
    // there.
    for (int64_t remaining : {int64_t{1} << 32, (int64_t{1} << 32) - 1, (int64_t{1} << 33)}) {
        SinkFileSys fs;
        std::atomic<int64_t> total{0}, done{0};
        // The total word doubles as the cancel word: CopyFrom writes the count into it, and the
        // sink cancels through it after one write.
        fs.log.cancelWord = &total;
        fs.log.cancelAfter = 1;
        auto* src = new ProbeFile();
        src->virtualSize = remaining + 100;
        src->SeekSet(100);
        EXPECT_FALSE(fs.CopyFrom(src, "t", 0x10000, nullptr, &done, &total));
        ASSERT_EQ(fs.log.writes.size(), 1u) << remaining;
        EXPECT_EQ(fs.log.writes[0], 0x10000u) << remaining;
        EXPECT_EQ(done.load(), 0x10000) << remaining;
        // The word held the full 64-bit remaining count when the first chunk was written.
        EXPECT_EQ(fs.log.wordAtFirstWrite, remaining);
        EXPECT_EQ(src->Tell(), 100);
        src->Close();
    }
}

TEST(FileSysLines, ReadAndWriteWholeFiles) {
    TempDir dir;
    Win32DiskFileSys fs;
    Utf8StringList list;
    list.Add("kept");
    // A missing file returns -1 and leaves the list as it was.
    EXPECT_EQ(fs.ReadLines(W(dir / "missing"), list, 0), -1);
    EXPECT_EQ(list.count, 1u);

    Utf8StringList lines;
    lines.Add("one");
    lines.Add("two");
    // kAppend on a missing file creates it; each line here ends in CR LF.
    EXPECT_TRUE(fs.WriteLines(W(dir / "a.txt"), lines, FileSys::kAppend, 4));  // created
    EXPECT_EQ(ReadWholeFile(dir / "a.txt"), "one\r\ntwo\r\n");
    // The expected text shows this call adds one, LF, two after the earlier content, with no line
    // end after the last line.
    EXPECT_TRUE(fs.WriteLines(W(dir / "a.txt"), lines, FileSys::kAppend | 2, 3));
    EXPECT_EQ(ReadWholeFile(dir / "a.txt"), "one\r\ntwo\r\none\ntwo");
    // Without kAppend the file is rewritten, and kNoFinalTerminator drops the last CR LF.
    EXPECT_TRUE(fs.WriteLines(W(dir / "a.txt"), lines, FileSys::kNoFinalTerminator, 4));
    EXPECT_EQ(ReadWholeFile(dir / "a.txt"), "one\r\ntwo");

    Utf8StringList read;
    // The last line has no terminator yet is still read; ReadLines returns the number of lines.
    EXPECT_EQ(fs.ReadLines(W(dir / "a.txt"), read, 0), 2);
    ASSERT_EQ(read.count, 2u);
    EXPECT_STREQ(read.items[1].c_str(), "two");

    // Long enough that the read-ahead wrapper refills more than once.
    std::string big;
    for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + "\r\n";
    WriteWholeFile(dir / "big.txt", big);
    Utf8StringList many;
    // Each CR LF ends a line, so 40000 lines come back, the last one without its terminator.
    EXPECT_EQ(fs.ReadLines(W(dir / "big.txt"), many, 0), 40000);
    EXPECT_STREQ(many.items[39999].c_str(), "line 39999");
}

TEST(FileSysQueue, SkipsNamesThatAreGone) {
    TempDir dir;
    Win32DiskFileSys fs;
    WriteWholeFile(dir / "q/a.txt", "a");
    WriteWholeFile(dir / "q/b.txt", "b");
    WriteWholeFile(dir / "q/c.txt", "c");
    // kKeepPrefix without recursion queues the three names; b is removed only after queueing.
    EXPECT_EQ(fs.QueueFiles((dir / "q/*.txt").c_str(), FileSys::kKeepPrefix), 3);
    std::filesystem::remove(dir.path() / "q/b.txt");
    std::string seen;
    // OpenNextQueued skips a name whose file is gone instead of ending there, and keeps returning
    // null once the queue is empty.
    while (OruFile* f = fs.OpenNextQueued()) {
        seen += static_cast<char>(f->ReadByte());
        f->UnmapAndClose();
    }
    EXPECT_EQ(seen, "ac");
    EXPECT_EQ(fs.OpenNextQueued(), nullptr);
}

TEST(ListFile, RecordsEachNameOpenedForReadingOnce) {
    TempDir dir;
    Win32DiskFileSys fs;
    WriteWholeFile(dir / "a.txt", "a");
    const std::string list = dir / "list.txt";
    // From here each Open for reading appends its name to list.txt.
    fs.CreateListFile(W(list));
    // The repeat and the upper-case spelling add nothing, so duplicates are found ignoring case;
    // gone is recorded although its open fails.
    for (const std::string& name : {dir / "a.txt", dir / "a.txt", dir / "A.TXT", dir / "gone"}) {
        if (OruFile* f = fs.Open(W(name))) f->UnmapAndClose();
    }
    OruFile* rw = fs.OpenReadWrite(W(dir / "a.txt"));  // not a read: not recorded
    rw->UnmapAndClose();
    // Each name is written as given, followed by CR LF.
    EXPECT_EQ(ReadWholeFile(list), dir / "a.txt" + "\r\n" + dir / "gone" + "\r\n");

    // An empty name stops the recording.
    fs.SetListFileName("");
    if (OruFile* f = fs.Open(W(dir / "other"))) f->UnmapAndClose();
    EXPECT_EQ(ReadWholeFile(list), dir / "a.txt" + "\r\n" + dir / "gone" + "\r\n");
}

TEST(ListFile, ALastLineWithoutItsEndIsNotRunInto) {
    TempDir dir;
    Win32DiskFileSys fs;
    // The list's last line has no line end yet.
    WriteWholeFile(dir / "list.txt", "first");
    fs.SetListFileName(W(dir / "list.txt"));
    EXPECT_EQ(fs.Open(W(dir / "second")), nullptr);
    // A CR LF is added before the new name so it does not join first; Open still returns null for
    // the missing file.
    EXPECT_EQ(ReadWholeFile(dir / "list.txt"), "first\r\n" + dir / "second" + "\r\n");
}

// A list file whose reads deliver nothing for a while before its reported end (a read error, a
// file cut short by someone else): the name is added without waiting for the reads to recover.
TEST(ListFile, AReadThatMakesNoProgressEndsTheSearch) {
    class StallingFile : public ProbeFile {
    public:
        // kept receives the file's bytes when it closes, and readCount_ the number of reads the
        // probe logged.
        StallingFile(std::string content, std::string* kept) : ProbeFile(content), kept_(kept) {}
        // The first 100 reads deliver nothing and are logged with their position and size; later
        // reads go to ProbeFile.
        uint32_t Read(void* dest, uint32_t count) override {
            if (stalls_ > 0) {
                --stalls_;
                reads.emplace_back(pos, count);
                return 0;
            }
            return ProbeFile::Read(dest, count);
        }
        void Close() override {
            kept_->assign(bytes.begin(), bytes.end());
            *readCount_ = reads.size();
            ProbeFile::Close();
        }
        int stalls_ = 100;
        size_t* readCount_ = nullptr;
        std::string* kept_;
    };
    class StallingFileSys : public SinkFileSys {
    public:
        // The list file is opened here, always over the text a.txt with CR LF, whatever name was
        // set.
        OruFile* OpenReadWrite(const wxString&) override {
            auto* file = new StallingFile("a.txt\r\n", &content);
            file->readCount_ = &reads;
            return file;
        }
        std::string content;
        size_t reads = 0;
    };
    StallingFileSys fs;
    fs.SetListFileName("list.txt");
    fs.AddToListFile("b.txt");
    // At most three logged reads: the search stops at a read that delivers nothing instead of
    // waiting out the stalls, and b.txt is still appended after a.txt.
    EXPECT_LE(fs.reads, 3u);
    EXPECT_EQ(fs.content, "a.txt\r\nb.txt\r\n");
}

// In the table's file system the list file is itself an entry, opened through Open.
TEST(ListFile, InTheTableDoesNotRecurse) {
    std::string table = testfiles::BuildTable({{"Files\\a.txt", "a"}});
    DataFileSys fs(table.data(), table.size());
    fs.CreateListFile("opened.lst");
    // The table holds Files\a.txt; the upper-case name still opens it, and the list records the
    // name as spelled in the call.
    OruFile* f = fs.Open("FILES\\A.TXT");
    ASSERT_NE(f, nullptr);
    f->UnmapAndClose();
    EXPECT_EQ(fs.Open("missing"), nullptr);
    Utf8StringList lines;
    // Reading the list is itself an open for reading, recorded first.
    EXPECT_EQ(fs.ReadLines("opened.lst", lines, 0), 3);
    ASSERT_EQ(lines.count, 3u);
    EXPECT_STREQ(lines.items[0].c_str(), "FILES\\A.TXT");
    EXPECT_STREQ(lines.items[1].c_str(), "missing");
    EXPECT_STREQ(lines.items[2].c_str(), "opened.lst");
}
