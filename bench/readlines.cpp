// Benchmark tool (not part of CI; bench/long-line.sh runs it): reads the lines of each file named
// on the command line through the disk file system, as the program reads a text file, and prints
// the time each took, the number of lines and their bytes.
#include <wx/init.h>
#include <wx/string.h>

#include <chrono>
#include <cstdio>

#include "base/diskfilesys.h"
#include "base/strlist.h"

int main(int argc, char** argv) {
    wxInitializer init;
    Win32DiskFileSys disk;
    for (int i = 1; i < argc; ++i) {
        Utf8StringList lines;
        const auto start = std::chrono::steady_clock::now();
        const int32_t count = disk.ReadLines(wxString::FromUTF8(argv[i]), lines, 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        uint64_t bytes = 0;
        for (uint32_t k = 0; k < lines.count; ++k) bytes += lines.items[k].Length();
        std::printf("%s: %d lines, %llu bytes, %.3f s\n", argv[i], count,
                    static_cast<unsigned long long>(bytes), seconds);
    }
    return 0;
}
