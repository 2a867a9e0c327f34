// Opening web addresses and HTML files in the user's browser, and fitting a text window's height
// to its wrapped label.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>

#include "platform/regkey.h"

class wxWindow;

// Tries, in order: the user's default browser, the machine's default browser, every registered
// browser by name, the shell, wxWidgets. Reports nothing; false when none of them started.
bool OpenUrlInBrowser(const wxString& address);
bool OpenWithDefaultBrowser(RegKey::StdKey root, const wxString& address);
bool RunBrowserCommand(const wxString& browserKeyName, const wxString& address);
// The shell's open: a program started with the parameters as its one argument, or, with no
// parameters, a document or address opened with the desktop's opener (never run, whatever its
// mode).
bool ShellOpen(const wxString& file, const wxString& parameters);

// What the browser launch starts things with; tests put a recording one in place.
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    // Starts a program (a path, or a name looked up in PATH) with one argument; true when it
    // started.
    virtual bool StartProgram(const wxString& program, const wxString& argument);
    // The open of a document or address with no parameters: the desktop's opener, never the
    // file itself run.
    virtual bool OpenFile(const wxString& file);
    // wxWidgets' own launch of the default browser, the last way.
    virtual bool LaunchDefaultBrowser(const wxString& address);
};
// Puts a launcher in place (null: the host's) and returns the one that was there; the caller
// keeps ownership.
BrowserLauncher* SetBrowserLauncher(BrowserLauncher* launcher);

// Gives a text window the height that its label needs when its lines wrap at the window's width,
// and makes that its minimum size. A static text's label is wrapped to the width (line breaks
// put in), so that it shows as many lines as were counted.
void FitTextHeight(wxWindow* window);

// The height that FitTextHeight gives, for a label, the window's width and best height, and a
// measure of a text's extent in the window's font: the label wrapped to the width (*wrapped, may
// be null, receives it with its line breaks) and its lines counted. A width of 0 or less wraps
// nothing.
using TextExtentMeasure = std::function<wxSize(const wxString&)>;
int FittedTextHeight(const wxString& label, int width, int bestHeight,
                     const TextExtentMeasure& extent, wxString* wrapped = nullptr);
