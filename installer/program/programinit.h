// What the program takes from its command line and from its own file name.
//
// The file name gives the program its role: the setup itself, the installed uninstaller
// ("Uninstall.exe"), the temporary copy that does an uninstall ("UninstallTemp.exe", with "-s"
// for a silent one), the copy that undoes an old installation before an update
// ("UninstallUpdate.exe"), and an architecture ("64", "32"/"86", or the suffix " (64-bit)" /
// " (32-bit)" that an installation of the other architecture gives its uninstaller's names).
// The command line sets silent running, extraction only, the architecture and the options that
// the wizard pages would otherwise ask for; it never chooses the mode.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The running program's base name: its file name without folder and extension.
wxString GetProgramBaseName();

// The name tests, on a given base name (without folder and extension).
bool IsUninstallerName(const wxString& baseName);
bool IsUninstallTempCopyName(const wxString& baseName);
bool IsUninstallUpdateCopyName(const wxString& baseName);
// The same on the running program's base name, taken afresh on each call.
bool IsUninstaller();
bool IsUninstallTempCopy();
bool IsUninstallUpdateCopy();

// The forced architecture a text implies: 64 when it holds "64", else 32 when it holds "86" or
// "32" (any letter case), else `current`.
int ArchitectureFromText(const wxString& text, int current);

// Program-wide values set by Initialize.
void SetExtractOnly(bool value);
bool IsExtractOnly();
// The command line asked for a test run ("test"): everything is checked and the installation
// folder and scope reported, nothing is changed.
bool IsTestRun();
// The product definition preset the installation folder itself.
bool IsPresetFolder();
void SetPresetFolder(bool value);

// The arguments (the program name not among them) of a run started without the program's own
// start (tests give a run its arguments this way; null for none). The run's start reads them
// once into its command line (commandline.h); the program's start reads the process's own.
void SetInstallerCommandLine(const wxArrayString* args);
void GetInstallerCommandLine(wxArrayString* args);

// Puts every program-wide value and cache of the engine back to how a run starts: run mode
// "nothing", not silent, no forced architecture, no extraction, no preset folder, the process's
// own command line, no progress label, short name or default folder names, no installation
// folder, no remembered folder steps or folders to remove, no architecture answers, shortcut
// folders or warned links, no folder kept open for removals, and files made with the user's own
// modes (not an all-users installation's). One run per process needs none of it; tests that run
// several do.
void ResetEngineState();
