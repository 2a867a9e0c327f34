// Put before the setup program (LD_PRELOAD) by the test of the uninstaller it installs: as the
// program starts, the file named by REPLACE_PROGRAM_WITH is renamed over the program's own file,
// as a new download or a build replaces a setup while it runs.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void ReplaceProgram() {
    const char* replacement = getenv("REPLACE_PROGRAM_WITH");
    if (!replacement) return;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    rename(replacement, self);
}
