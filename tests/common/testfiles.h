// Helpers every test binary shares: a temporary folder, whole-file reads and writes, a snapshot of
// a folder tree, the bytes of a small program file table, and a guarded child process.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testfiles {

// A fresh folder below the system's temporary folder, removed with everything in it (even what
// a test made unreadable) when the object goes.
class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "setuptest-XXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

private:
    std::filesystem::path path_;
};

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

// Runs `work` in a child process and waits up to `timeout` for it, so that a hang or a runaway
// allocation ends there instead of holding the tests. With `extraAddressSpace` above 0 the
// child's address space may grow by that many bytes at most. True when the child ended in time
// with exit code 0; a child still running at the timeout is killed.
inline bool EndsInChild(const std::function<bool()>& work, std::chrono::milliseconds timeout,
                        size_t extraAddressSpace = 0) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (extraAddressSpace > 0) {
            size_t used = 0;
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmSize:", 0) == 0) used = std::stoul(line.substr(7)) * 1024;
            const rlimit limit{used + extraAddressSpace, used + extraAddressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        _exit(work() ? 0 : 1);
    }
    const auto poll = std::chrono::milliseconds(50);
    int status = 0;
    pid_t done = 0;
    for (auto waited = std::chrono::milliseconds(0); waited < timeout && done == 0; waited += poll) {
        std::this_thread::sleep_for(poll);
        done = waitpid(child, &status, WNOHANG);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testfiles
