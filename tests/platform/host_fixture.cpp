/*
 * Implements the file helpers and the TempHost fixture declared in host_fixture.h. SetUp makes two
 * fresh temporary folders and points WINHOST_ROOT at one of them. Through the EnvGuard it clears
 * each host override and both display variables, then sets a fixed user name. TearDown deletes
 * both trees, and the guard restores the variables when the fixture is destroyed.
 */
#include "host_fixture.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace hosttest {

std::string MakeTempFolder() {
    std::string pattern = "/tmp/hosttest-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    // An empty string signals failure; SetUp's ASSERT_FALSE checks turn it into a failed test.
    if (!mkdtemp(buffer.data())) return std::string();
    return buffer.data();
}

void RemoveTree(const std::string& path) {
    // Paths shorter than six characters are never walked, so the empty string from a failed
    // MakeTempFolder, or "/", is never deleted.
    if (path.size() < 6) return;
    // FTW_DEPTH visits the entries before their folder, so remove() finds each folder already
    // empty. FTW_PHYS removes symlinks themselves instead of following them out of the tree.
    nftw(
        path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
        32, FTW_DEPTH | FTW_PHYS);
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

bool PathExists(const std::string& path) {
    struct stat st;
    // lstat rather than stat, so a dangling symlink still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void TempHost::SetUp() {
    root = MakeTempFolder();
    scratch = MakeTempFolder();
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(scratch.empty());
    env.Set("WINHOST_ROOT", root);
    for (const char* name :
         {"WINHOST_OS_FAMILY", "WINHOST_OS_VERSION", "WINHOST_OS_SERVICE_PACK", "WINHOST_OS_64BIT",
          "WINHOST_USER_NAME", "WINHOST_COMPUTER_NAME", "WINHOST_LANGUAGE", "WINHOST_CODEPAGE",
          "WINHOST_ELEVATED", "WINHOST_ANSWERS", "WINHOST_OPEN_COMMAND", "DISPLAY",
          "WAYLAND_DISPLAY"})
        env.Unset(name);
    env.Set("WINHOST_USER_NAME", "tester");
}

void TempHost::TearDown() {
    RemoveTree(root);
    RemoveTree(scratch);
}

}  // namespace hosttest
