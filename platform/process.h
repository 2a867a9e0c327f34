// Starting programs, documents and web addresses. Programs get an argument vector and are never
// started through a shell.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/utils.h>

namespace winhost {

// Splits a Windows command line into arguments by the system's own rules: blanks separate,
// double quotes group, 2n backslashes before a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote; the program name (the first argument) takes quotes
// only. So "\"/opt/My App/Uninstall.exe\"" is one argument.
wxArrayString SplitCommandLine(const wxString& commandLine);

// Starts argv[0] (a path, or a name looked up in PATH) with the arguments `argv`; the flags are
// wxExecute's (wxEXEC_ASYNC, wxEXEC_SYNC, wxEXEC_NODISABLE). The answer is wxExecute's too:
// asynchronously the new process's id, 0 when it could not be started; synchronously the
// program's exit code, -1 when it could not be started or was killed by a signal.
// A synchronous run keeps the application's windows painted, and enabled, while it waits.
// An asynchronous program is not a child the caller must wait for: it lives on after the caller.
long Execute(const wxArrayString& argv, int flags);

// A flag of Execute's own, for a program the user's settings choose (the desktop's opener, a
// file type's command): a run as root working for a user (ForeignHomeOwner, platform/homeowner.h)
// starts it as that user, with the user's groups, or not at all; it is her choice, never root's.
constexpr int kExecAsHomeOwner = 1 << 20;

// SplitCommandLine, then Execute.
long ExecuteCommandLine(const wxString& commandLine, int flags);

// Opens a document, a folder or a web address with the user's chosen program (xdg-open, or the
// program WINHOST_OPEN_COMMAND names), as the user root works for (kExecAsHomeOwner); true when
// that program could be started.
bool OpenDocument(const wxString& target);

// Opens an existing file or folder, or a web address, as a document with OpenDocument, never
// running it, whatever its mode ("#!" text with the execute bit is a document here). Surrounding
// quotes of `target` are taken off. False when it is neither an address nor the absolute path of
// an existing file or folder, or the opener could not be started.
bool OpenAsDocument(const wxString& target);

// The terminal emulator that runs a program needing a terminal ("x-terminal-emulator -e
// <program> <arguments>..."): its path when there is a display and it is in PATH, else "".
wxString TerminalEmulator();

// The shell's "open" of a file with parameters: an executable file (or a program name in PATH)
// is started with the parameters as a command-line fragment; any other existing file, a folder or
// an address is opened as a document (the parameters then play no part). Surrounding quotes of
// `file` are taken off. False when nothing could be started.
bool ShellOpen(const wxString& file, const wxString& parameters);

}  // namespace winhost
