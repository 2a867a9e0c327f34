// Helpers every test binary shares: temporary folders, whole-file reads and writes, what stands at
// a path, a snapshot of a folder tree, and the bytes of a small program file table.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace testfiles {

// A fresh folder below `under` (the system's temporary folder unless told), its path; "" when
// none can be made. Never below TMPDIR: tests set that for the programs they run, and the paths
// of sockets made below the folder must stay short. Its name is "setuptest-" and digits: the
// tests look for words in what the program says about paths below it, and random letters could
// spell one ("No", "Yes", "error").
inline std::string MakeTempFolder(const std::string& under = "/tmp") {
    static std::minstd_rand digits(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string path =
            under + "/setuptest-" + std::to_string(100000000 + digits() % 900000000);
        if (mkdir(path.c_str(), 0700) == 0) return path;
        if (errno != EEXIST) break;
    }
    return std::string();
}

// Removes the folder with everything in it, even what a test made unreadable or unwritable;
// links are removed, never followed. Refuses "" and the root's own folders.
inline void RemoveTree(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text.empty() || (text[0] == '/' && fs::path(text).parent_path() == "/")) return;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
            RemoveTree(entry.path());
    }
    fs::remove(path, ec);
}

// A fresh temporary folder (MakeTempFolder) removed with everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& under = "/tmp") : path_(MakeTempFolder(under)) {}
    ~TempDir() {
        if (!path_.empty()) RemoveTree(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Empty when no folder could be made.
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

private:
    std::filesystem::path path_;
};

// Whether anything (a link too, even a dangling one) stands at the path.
inline bool PathExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Whether a folder (or a link to one) stands at the path.
inline bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the bytes as the whole file, making its folders first; false when it can't be written.
inline bool WriteWholeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// The file's bytes; empty when it can't be read.
inline std::string ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and folder below a root with the bytes of each file (a folder's name ends in "/"),
// leaving out the paths that start with one of the skipped prefixes. Empty when the root is
// missing.
inline std::map<std::string, std::string> SnapshotTree(const std::filesystem::path& root,
                                                       const std::vector<std::string>& skip = {}) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> result;
    std::error_code ec;
    if (!fs::exists(root, ec)) return result;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        bool skipped = false;
        for (const std::string& s : skip) {
            if (rel.compare(0, s.size(), s) == 0) skipped = true;
        }
        if (skipped) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory())
            result[rel + "/"] = "";
        else
            result[rel] = ReadWholeFile(it->path());
    }
    return result;
}

// A program file table in the stored layout, entries in the order given (names with backslashes).
inline std::string BuildTable(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto u32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    uint32_t indexSize = 0;
    for (const auto& e : entries) indexSize += static_cast<uint32_t>(e.first.size() + 1 + 12);
    std::string index, data;
    for (const auto& e : entries) {
        index += e.first;
        index += '\0';
        index += u32(indexSize + static_cast<uint32_t>(data.size()));
        index += u32(static_cast<uint32_t>(e.second.size()));
        index += u32(0);
        data += e.second;
    }
    return u32(indexSize) + index + data;
}

// Sets (`on`) or lifts a file's or folder's mark `flag` (FS_IMMUTABLE_FL: nothing changes it or
// in it; FS_APPEND_FL: nothing removed from it), which binds root too and only root may set;
// false where this process or its file system can't.
inline bool MarkFile(const std::string& path, int flag, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool changed = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    changed = changed && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return changed;
}

// Marks set through it, lifted again at its end (a marked file would outlive the test's folder).
class Marks {
public:
    bool Set(const std::string& path, int flag) {
        if (!MarkFile(path, flag, true)) return false;
        marked.emplace_back(path, flag);
        return true;
    }
    void LiftAll() {
        for (const auto& [path, flag] : marked) MarkFile(path, flag, false);
        marked.clear();
    }
    Marks() = default;
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;
    ~Marks() { LiftAll(); }

private:
    std::vector<std::pair<std::string, int>> marked;
};

}  // namespace testfiles
