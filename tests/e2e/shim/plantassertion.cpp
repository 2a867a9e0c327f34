// Put before the setup program (LD_PRELOAD) by the test of its report of a toolkit assertion:
// the first time the program parses its command line, one assertion is raised, as a path no
// check foresaw would raise it; the parse then goes on as ever.
#include <dlfcn.h>
#include <wx/cmdline.h>
#include <wx/debug.h>

int wxCmdLineParser::Parse(bool showUsage) {
    using ParseFunction = int (*)(wxCmdLineParser*, bool);
    static const ParseFunction original =
        reinterpret_cast<ParseFunction>(dlsym(RTLD_NEXT, "_ZN15wxCmdLineParser5ParseEb"));
    static bool raised = false;
    if (!raised) {
        raised = true;
        wxFAIL_MSG("planted by the test");
    }
    return original ? original(this, showUsage) : -1;
}
