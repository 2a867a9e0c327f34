// Whether a display server is there, asked of the server itself: a variable that names a server
// that isn't there must not send the program into GTK, which would refuse to start.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/hostenv.h"
#include "platform/hostpaths.h"
#include "platform/msgbox.h"

namespace winhost {

namespace {

// Whether a Wayland compositor accepts a connection at WAYLAND_DISPLAY: a socket name below
// XDG_RUNTIME_DIR, or an absolute path, as the Wayland client library finds it.
bool WaylandAnswers() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    std::string path = name;
    if (path[0] != '/') {
        // Never a socket below the current folder.
        const wxString runtime = EnvFolder("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = ToFs(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// The connection of the last answer, kept open. An X server resets itself when its last client
// leaves, and refuses connections while it does: had the probe hung up, GTK, which connects
// right after it at start, could find a server that has nobody else (xvfb-run's) busy resetting.
// It also answers the question again: the program asks before every program it starts and every
// message box, and a round trip to the server each time buys nothing while we are still in.
std::mutex g_heldLock;
::Display* g_held = nullptr;
std::string g_heldName;  // the DISPLAY it was opened for

// Whether the connection held is one to the server DISPLAY names now.
bool HeldAnswers() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    std::lock_guard<std::mutex> guard(g_heldLock);
    return g_held && g_heldName == name;
}

// Whether the X server that DISPLAY names lets this program in, asked as GTK asks it.
bool XServerAnswers() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    ::Display* display = XOpenDisplay(name);
    if (!display) return false;
    std::lock_guard<std::mutex> guard(g_heldLock);
    if (g_held) XCloseDisplay(g_held);
    g_held = display;
    g_heldName = name;
    return true;
}

}  // namespace

bool HasDisplay() { return HeldAnswers() || WaylandAnswers() || XServerAnswers(); }

void SetToolkitDirection(bool rightToLeft) {
    // wxWidgets has loaded the toolkit already; its function is looked up there, so this layer
    // needs no link of its own to it.
    using SetDefaultDirection = void (*)(int);
    static const auto setDefault = reinterpret_cast<SetDefaultDirection>(
        dlsym(RTLD_DEFAULT, "gtk_widget_set_default_direction"));
    if (setDefault) setDefault(rightToLeft ? 2 : 1);  // GtkTextDirection
}

bool IsButtonKeyHeld() {
    // The toolkit's own connection, looked up in the toolkit like the direction above; only an
    // X11 one can be asked.
    using GetDefault = void* (*)();
    using GetType = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using GetXDisplay = ::Display* (*)(void*);
    static const auto getDefault =
        reinterpret_cast<GetDefault>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    static const auto x11Type =
        reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_type"));
    static const auto isA =
        reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    static const auto getXDisplay =
        reinterpret_cast<GetXDisplay>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
    if (!getDefault || !x11Type || !isA || !getXDisplay) return false;
    void* display = getDefault();
    if (!display || !isA(display, x11Type())) return false;
    ::Display* x = getXDisplay(display);
    if (!x) return false;
    char keys[32] = {};
    XQueryKeymap(x, keys);
    for (KeySym key : {XK_Return, XK_KP_Enter, XK_space}) {
        const KeyCode code = XKeysymToKeycode(x, key);
        if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) return true;
    }
    return false;
}

}  // namespace winhost
