// Small helpers for the file and file-system tests: a temporary folder and whole-file I/O.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace testfs {

// Makes a uniquely named folder in the system temporary folder and removes it, with its contents,
// when the object goes; copying is deleted so only one object ever removes the folder.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must sit in a writable
        // buffer such as this string's data.
        std::string templ = (std::filesystem::temp_directory_path() / "basetest-XXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are added back to the top folder before removal in case a test took
        // them away; the error_code overloads keep the destructor from throwing.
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

inline void WriteWholeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program file table in the stored layout, entries in the order given.
inline std::string BuildTable(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Encodes a value as four little-endian bytes: 0x0102 gives 02 01 00 00.
    auto u32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    uint32_t indexSize = 0;
    // Each index entry is its name, a NUL and three four-byte fields, so name length plus 13:
    // entries named "a" and "bc" give 14 + 15 = 29.
    for (const auto& e : entries) indexSize += static_cast<uint32_t>(e.first.size() + 1 + 12);
    std::string index, data;
    for (const auto& e : entries) {
        index += e.first;
        index += '\0';
        // Offsets count from the start of the index, past the leading size field: with the 29-byte
        // index above and a first body of 3 bytes, the offsets are 29 and 32.
        index += u32(indexSize + static_cast<uint32_t>(data.size()));
        index += u32(static_cast<uint32_t>(e.second.size()));
        index += u32(0);
        data += e.second;
    }
    // The table is the index size, then every index entry, then all bodies back to back.
    return u32(indexSize) + index + data;
}

}  // namespace testfs
