// Starting other programs: the setup program's one way to run a program or the command that
// opens a document. Programs are always started from an argument vector, never through a shell,
// so a path is never split or interpreted on the way.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// `flags` are wxExecute's: 0 (wxEXEC_ASYNC) starts the program and returns at once;
// wxEXEC_SYNC (with wxEXEC_NODISABLE) waits for it to end. True when the program was started
// (and, when waiting, ran to its end, whatever its exit code); false otherwise, after the error
// "Execution of '%s' failed.".
bool DoRunProgram(const wxArrayString& argv, int flags);
// The same for one program path, given as it is or in double quotes (the quoted form of the
// path); nothing else on the line is an argument. An empty path, or two double quotes, gives
// false without a message.
bool DoRunProgram(const wxString& program, int flags);
