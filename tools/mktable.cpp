// mktable: turns a folder into the program file table that the setup program carries.
//
//   mktable OUTPUT FOLDER [MANIFEST]
//
// Every regular file below FOLDER becomes one entry, named by its path relative to FOLDER with
// backslashes between the folders. Without a manifest the entries follow the byte order of their
// names; with one, the manifest lists the table names (one per line, "\" or "/" between folders)
// in the order wanted, and must name every file of the folder exactly once.
//
// Layout (all numbers unsigned 32-bit little-endian, no padding): the index size S, the index
// (per entry: name, NUL, offset counted from the first index byte, size, flags 0), then the
// entries' bytes in index order. docs/table-format.md describes it in full.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;  // table name, backslash-separated
    fs::path path;     // the file on disk
    uint64_t size = 0;
};

// A half-written table is removed when the run fails.
fs::path g_partialOutput;

[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "mktable: " << message << "\n";
    if (!g_partialOutput.empty()) {
        std::error_code ec;
        fs::remove(g_partialOutput, ec);
    }
    std::exit(1);
}

std::string Lower(const std::string& s) {
    std::string r = s;
    for (char& c : r) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return r;
}

bool IsValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// Checks a table name (backslash-separated) and returns why it is refused, or "" when it is fine.
std::string CheckName(const std::string& name) {
    if (name.empty()) return "the name is empty";
    if (name[0] == '\\') return "the name is absolute";
    if (name.find(':') != std::string::npos) return "the name holds a drive";
    if (!IsValidUtf8(name)) return "the name is not valid UTF-8";
    size_t start = 0;
    for (;;) {
        size_t end = name.find('\\', start);
        std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) return "the name has an empty folder component";
        if (part == "..") return "the name has a \"..\" component";
        if (part == ".") return "the name has a \".\" component";
        for (char c : part) {
            if (static_cast<unsigned char>(c) < 0x20) return "the name holds a control character";
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

// The table name of a file found below the folder.
std::string NameOf(const fs::path& relative) {
    std::string name;
    for (const fs::path& part : relative) {
        std::string s = part.string();
        if (s.find('\\') != std::string::npos) {
            Fail("cannot store '" + relative.string() +
                 "': a backslash inside a file or folder name would read as a folder separator");
        }
        if (!name.empty()) name += '\\';
        name += s;
    }
    return name;
}

std::vector<Entry> ScanFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) Fail("'" + folder.string() + "' is not a folder");
    std::vector<Entry> entries;
    fs::recursive_directory_iterator it(folder, ec), end;
    if (ec) Fail("cannot read '" + folder.string() + "': " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) Fail("cannot read below '" + folder.string() + "': " + ec.message());
        fs::file_status st = it->symlink_status(ec);
        if (ec) Fail("cannot inspect '" + it->path().string() + "': " + ec.message());
        if (fs::is_directory(st)) continue;
        if (!fs::is_regular_file(st)) {
            Fail("'" + it->path().string() + "' is not a regular file (links are not stored)");
        }
        Entry e;
        e.path = it->path();
        e.name = NameOf(fs::relative(it->path(), folder));
        e.size = fs::file_size(it->path(), ec);
        if (ec) Fail("cannot read the size of '" + it->path().string() + "': " + ec.message());
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<std::string> ReadManifest(const fs::path& manifest) {
    std::ifstream in(manifest, std::ios::binary);
    if (!in) Fail("cannot open the manifest '" + manifest.string() + "'");
    std::vector<std::string> names;
    std::string line;
    unsigned lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::replace(line.begin(), line.end(), '/', '\\');
        std::string why = CheckName(line);
        if (!why.empty()) {
            Fail(manifest.string() + ":" + std::to_string(lineNo) + ": refused '" + line +
                 "': " + why);
        }
        names.push_back(line);
    }
    return names;
}

bool ByteLess(const Entry& a, const Entry& b) {
    size_t n = std::min(a.name.size(), b.name.size());
    int c = std::memcmp(a.name.data(), b.name.data(), n);
    if (c != 0) return c < 0;
    return a.name.size() < b.name.size();
}

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: mktable OUTPUT FOLDER [MANIFEST]\n";
        return 2;
    }
    const fs::path output = argv[1];
    const fs::path folder = argv[2];

    std::vector<Entry> found = ScanFolder(folder);
    for (const Entry& e : found) {
        std::string why = CheckName(e.name);
        if (!why.empty()) Fail("refused '" + e.name + "': " + why);
    }

    std::vector<Entry> entries;
    if (argc == 4) {
        std::map<std::string, size_t> byName;
        for (size_t i = 0; i < found.size(); ++i) byName[found[i].name] = i;
        std::map<std::string, std::string> seen;  // lowered name -> name as listed
        std::vector<bool> used(found.size(), false);
        const std::vector<std::string> listed = ReadManifest(argv[3]);
        for (const std::string& name : listed) {
            auto [it, fresh] = seen.emplace(Lower(name), name);
            if (!fresh) {
                Fail("refused '" + name + "': it collides with '" + it->second +
                     "' (names ignore the case of ASCII letters)");
            }
        }
        for (const std::string& name : listed) {
            auto f = byName.find(name);
            if (f == byName.end()) {
                Fail("'" + name + "' is listed in the manifest but is no file below '" +
                     folder.string() + "'");
            }
            used[f->second] = true;
            entries.push_back(found[f->second]);
        }
        for (size_t i = 0; i < found.size(); ++i) {
            if (!used[i]) Fail("'" + found[i].name + "' is not listed in the manifest");
        }
    } else {
        entries = std::move(found);
        std::sort(entries.begin(), entries.end(), ByteLess);
        std::map<std::string, std::string> seen;
        for (const Entry& e : entries) {
            auto [it, fresh] = seen.emplace(Lower(e.name), e.name);
            if (!fresh) {
                Fail("refused '" + e.name + "': it collides with '" + it->second +
                     "' (names ignore the case of ASCII letters)");
            }
        }
    }

    // Offsets count from the first index byte and must fit in 32 bits.
    uint64_t indexSize = 0;
    for (const Entry& e : entries) indexSize += e.name.size() + 1 + 12;
    uint64_t total = indexSize;
    for (const Entry& e : entries) total += e.size;
    if (total > 0xFFFFFFFFull) {
        Fail("the table would need " + std::to_string(total) +
             " bytes; offsets and sizes are 32-bit, so at most 4294967295 fit");
    }

    std::string index;
    index.reserve(indexSize);
    uint64_t offset = indexSize;
    for (const Entry& e : entries) {
        index += e.name;
        index += '\0';
        PutU32(index, static_cast<uint32_t>(offset));
        PutU32(index, static_cast<uint32_t>(e.size));
        PutU32(index, 0);
        offset += e.size;
    }

    // Written beside the target and renamed, so a failed run never leaves half a table.
    fs::path temp = output;
    temp += ".part";
    g_partialOutput = temp;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) Fail("cannot create '" + temp.string() + "': " + std::strerror(errno));
        std::string head;
        PutU32(head, static_cast<uint32_t>(indexSize));
        out.write(head.data(), head.size());
        out.write(index.data(), index.size());
        std::vector<char> buffer(1 << 20);
        for (const Entry& e : entries) {
            std::ifstream in(e.path, std::ios::binary);
            if (!in) Fail("cannot open '" + e.path.string() + "'");
            uint64_t left = e.size;
            while (left > 0) {
                std::streamsize n =
                    static_cast<std::streamsize>(std::min<uint64_t>(left, buffer.size()));
                in.read(buffer.data(), n);
                if (in.gcount() != n) Fail("'" + e.path.string() + "' changed while it was read");
                out.write(buffer.data(), n);
                left -= static_cast<uint64_t>(n);
            }
        }
        out.flush();
        if (!out) Fail("cannot write '" + temp.string() + "'");
    }
    std::error_code ec;
    fs::rename(temp, output, ec);
    if (ec) Fail("cannot write '" + output.string() + "': " + ec.message());
    return 0;
}
