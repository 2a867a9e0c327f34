// Starting other programs.
#include "installer/misc.h"

#include <wx/log.h>
#include <wx/utils.h>

#include "installer/enginehost.h"

bool DoRunProgram(const wxArrayString& argv, int flags) {
    if (argv.IsEmpty() || argv[0].empty()) return false;
    const bool sync = (flags & wxEXEC_SYNC) != 0;
    const long result = enginehost::Execute(argv, flags);
    // Asynchronous: a process id, 0 when nothing started. Synchronous: the program's exit code,
    // -1 when it could not be started; any exit code means it ran.
    const bool started = sync ? result != -1 : result != 0;
    if (started) return true;
    wxString command;
    for (size_t i = 0; i < argv.GetCount(); ++i) {
        if (i) command << wxT(' ');
        command << argv[i];
    }
    wxLogError(wxT("%s"), wxString::Format(enginehost::Translate(wxT("Execution of '%s' failed.")),
                                           enginehost::IsolateLeftToRight(command)));
    return false;
}

bool DoRunProgram(const wxString& program, int flags) {
    wxString path = program;
    if (path.length() >= 2 && path[0] == wxT('"') && path.Last() == wxT('"')) {
        path = path.Mid(1, path.length() - 2);
    }
    if (path.empty()) return false;
    wxArrayString argv;
    argv.Add(path);
    return DoRunProgram(argv, flags);
}
