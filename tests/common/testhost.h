// A temporary emulated host for tests, shared by every test binary: WINHOST_ROOT in a fresh folder,
// every host override cleared, all restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/common/testenv.h"
#include "tests/common/testfiles.h"

namespace testhost {

using testenv::EnvGuard;

// A fresh emulated machine for each test, and a folder outside it; the user is "tester", and
// nothing else of the host (system, language, elevation, scripted answers, opener, display) is
// told otherwise.
class TempHost : public ::testing::Test {
protected:
    void SetUp() override {
        root = rootFolder.path().string();
        scratch = scratchFolder.path().string();
        ASSERT_FALSE(root.empty());
        ASSERT_FALSE(scratch.empty());
        env.Set("WINHOST_ROOT", root);
        for (const char* name :
             {"WINHOST_OS_FAMILY", "WINHOST_OS_VERSION", "WINHOST_OS_SERVICE_PACK",
              "WINHOST_OS_64BIT", "WINHOST_USER_NAME", "WINHOST_COMPUTER_NAME", "WINHOST_LANGUAGE",
              "WINHOST_CODEPAGE", "WINHOST_ELEVATED", "WINHOST_ANSWERS", "WINHOST_OPEN_COMMAND",
              "DISPLAY", "WAYLAND_DISPLAY"})
            env.Unset(name);
        env.Set("WINHOST_USER_NAME", "tester");
    }

    testfiles::TempDir rootFolder, scratchFolder;
    std::string root;     // the emulated machine
    std::string scratch;  // a folder outside it
    EnvGuard env;
};

// The same fresh machine, its user an administrator (as the machine-wide registry needs).
class ElevatedHost : public TempHost {
protected:
    void SetUp() override {
        TempHost::SetUp();
        env.Set("WINHOST_ELEVATED", "1");
    }
};

// A machine of the whole test binary's, for what tests make on the host outside a TempHost
// (temporary records, configuration keys): never the real user's.
class BinaryHost {
public:
    BinaryHost() : root_("WINHOST_ROOT", folder_.path().string()) {}

private:
    testfiles::TempDir folder_;
    testenv::ScopedEnv root_;
};

// A unix socket listening at the path, standing in for a display server (a Wayland compositor
// answers there) without any window being shown; the caller closes it. -1 when it can't be made,
// also when the path is too long for a socket's address.
inline int ListeningSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0) return -1;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

}  // namespace testhost
