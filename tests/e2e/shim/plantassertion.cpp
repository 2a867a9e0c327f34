// Put before the setup program (LD_PRELOAD) by the test of its report of a toolkit assertion:
// the first time the program sets its message output (a silent run does, before its first
// line), one assertion is raised, as a path no check foresaw would raise it; the call then goes
// on as ever.
#include <dlfcn.h>
#include <wx/debug.h>
#include <wx/msgout.h>

wxMessageOutput* wxMessageOutput::Set(wxMessageOutput* output) {
    using SetFunction = wxMessageOutput* (*)(wxMessageOutput*);
    static const SetFunction original =
        reinterpret_cast<SetFunction>(dlsym(RTLD_NEXT, "_ZN15wxMessageOutput3SetEPS_"));
    static bool raised = false;
    if (!raised) {
        raised = true;
        wxFAIL_MSG("planted by the test");
    }
    return original ? original(output) : nullptr;
}
