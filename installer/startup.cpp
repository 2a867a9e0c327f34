#include "installer/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "framework/app.h"
#include "installer/enginehost.h"
#include "installer/installercmn.h"
#include "platform/homeowner.h"
#include "platform/hostpaths.h"

namespace {

enum class Refusal { None, UnusableRoot, AnotherUsersHome };
Refusal g_refusal = Refusal::None;
wxString g_unusableRoot;
bool g_rootForAllUsers = false;
// The folder of the user root works for (the home, or one of the user's XDG folders).
wxString g_usersFolder;

// Whether an installation of this product for all users is recorded (one of its builds too): an
// update or an uninstall of it is root's business, whoever's home the run has.
bool MachineInstallationRecorded() {
    const wxString name = kSetupFullName;
    for (const wxString& key : {name, name + wxT(" (32-bit)"), name + wxT(" (64-bit)")}) {
        if (IsInstalledForAllUsersUnder(kSetupMaker, key)) return true;
    }
    return false;
}

// The program's own file, as the user: the uninstaller is a copy of it.
bool ProgramReadable() {
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

void PrepareProcess(int argc, char** argv) {
    g_refusal = Refusal::None;
    g_rootForAllUsers = false;
    g_usersFolder.clear();
    // A machine folder that isn't there must not turn the run onto the real machine.
    g_unusableRoot = winhost::UnusableRoot();
    if (!g_unusableRoot.empty()) {
        g_refusal = Refusal::UnusableRoot;
        return;
    }
    uid_t uid;
    gid_t gid;
    if (!winhost::ForeignHomeOwner(&uid, &gid, &g_usersFolder)) return;
    bool allUsers = false;
    for (int i = 1; i < argc; ++i) allUsers = allUsers || std::strcmp(argv[i], "--allusers") == 0;
    if (!allUsers) {
        // The user's settings are read with the user's rights: nothing root alone may read is
        // taken for them.
        bool machine = false;
        if (winhost::LookAsUser(uid, gid, [&] { machine = MachineInstallationRecorded(); }))
            allUsers = machine;
    }
    if (allUsers) {
        g_rootForAllUsers = true;
        return;
    }
    if (winhost::BecomeUser(uid, gid) && ProgramReadable()) return;
    g_refusal = Refusal::AnotherUsersHome;
    // Not even a display is opened as root with the user's home (its toolkit writes there).
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

bool ActsInAnotherUsersHome() { return g_rootForAllUsers; }

wxString AnotherUsersHomeMessage() {
    return wxString::Format(
        enginehost::Translate(wxT("This program runs as root in the home folder '%s' of another "
                                  "user. Run it as that user, or with --allusers to install for "
                                  "all users; nothing was done.")),
        enginehost::IsolateLeftToRight(g_usersFolder.empty() ? winhost::HomeFolder()
                                                             : g_usersFolder));
}

wxString StartupRefusal() {
    switch (g_refusal) {
        case Refusal::None:
            return wxString();
        case Refusal::UnusableRoot:
            return wxString::Format(
                enginehost::Translate(wxT("WINHOST_ROOT=\"%s\" is no folder of an emulated "
                                          "machine: it must be the absolute path of a folder "
                                          "this program may use. Nothing was done.")),
                enginehost::IsolateLeftToRight(g_unusableRoot));
        case Refusal::AnotherUsersHome:
            return AnotherUsersHomeMessage();
    }
    return wxString();
}
