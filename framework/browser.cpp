#include "framework/browser.h"

#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "platform/homeowner.h"
#include "platform/process.h"
#include "platform/textwrap.h"

namespace {

const char kStartMenuInternet[] = "SOFTWARE\\Clients\\StartMenuInternet\\";

BrowserLauncher& HostLauncher() {
    static BrowserLauncher launcher;
    return launcher;
}

BrowserLauncher* currentLauncher = nullptr;

BrowserLauncher& Launcher() { return currentLauncher ? *currentLauncher : HostLauncher(); }

wxString ReadDefaultValue(RegKey::StdKey root, const wxString& path) {
    RegKey key(root, path);
    if (!key.Exists()) return wxString();
    return key.QueryDefaultValue();
}

}  // namespace

bool BrowserLauncher::StartProgram(const wxString& program, const wxString& argument) {
    wxArrayString argv;
    argv.Add(program);
    argv.Add(argument);
    return winhost::Execute(argv, wxEXEC_ASYNC) != 0;
}

// What is opened here is a page or a document (a help page, an address): the desktop's opener
// starts the application for it. A file that only has the execute bit ("#!" text planted as a
// page) is never run.
bool BrowserLauncher::OpenFile(const wxString& file) { return winhost::OpenAsDocument(file); }

bool BrowserLauncher::LaunchDefaultBrowser(const wxString& address) {
    // The toolkit's launch follows the user's settings (xdg-open, BROWSER) and starts what they
    // name as this process: root working for a user has offered the address to her own opener,
    // run as her, already.
    uid_t user;
    gid_t group;
    if (winhost::ForeignHomeOwner(&user, &group)) return false;
    return wxLaunchDefaultBrowser(address, 0);
}

BrowserLauncher* SetBrowserLauncher(BrowserLauncher* launcher) {
    BrowserLauncher* previous = currentLauncher;
    currentLauncher = launcher;
    return previous;
}

bool ShellOpen(const wxString& file, const wxString& parameters) {
    if (file.empty()) return false;
    if (parameters.empty()) return Launcher().OpenFile(file);
    // The file names the program itself. A command that carries its own arguments is not a
    // program and does not start; nothing of it is ever split up, and the parameters reach the
    // program as one argument, so quotes inside them cannot end it.
    wxString program = file;
    if (program.length() >= 2 && program.StartsWith("\"") && program.EndsWith("\""))
        program = program.Mid(1, program.length() - 2);
    if (program.empty() || program.Find('"') != wxNOT_FOUND) return false;
    return Launcher().StartProgram(program, parameters);
}

bool RunBrowserCommand(const wxString& browserKeyName, const wxString& address) {
    // The command comes from the machine's registration, also for a browser the user chose.
    wxString command = ReadDefaultValue(
        RegKey::HKLM, kStartMenuInternet + browserKeyName + "\\shell\\open\\command");
    if (command.Find(' ') != wxNOT_FOUND) {
        if (!command.StartsWith("\"")) command = "\"" + command;
        if (!command.EndsWith("\"")) command += "\"";
    }
    if (command.empty()) return false;
    return ShellOpen(command, address);
}

bool OpenWithDefaultBrowser(RegKey::StdKey root, const wxString& address) {
    wxString name = ReadDefaultValue(root, kStartMenuInternet);
    if (name.empty()) return false;
    return RunBrowserCommand(name, address);
}

bool OpenUrlInBrowser(const wxString& address) {
    wxLogNull quiet;
    if (OpenWithDefaultBrowser(RegKey::HKCU, address)) return true;
    if (OpenWithDefaultBrowser(RegKey::HKLM, address)) return true;
    RegKey browsers(RegKey::HKLM, kStartMenuInternet);
    if (browsers.Exists()) {
        wxString name;
        long cookie = 0;
        for (bool more = browsers.GetFirstKey(name, cookie); more;
             more = browsers.GetNextKey(name, cookie)) {
            if (RunBrowserCommand(name, address)) return true;
            if (ShellOpen(name, address)) return true;
        }
    }
    if (ShellOpen(address, "")) return true;
    return Launcher().LaunchDefaultBrowser(address);
}

int FittedTextHeight(const wxString& label, int width, int bestHeight,
                     const TextExtentMeasure& extent, wxString* wrapped) {
    // Lines are counted as the text is shown: wrapped word by word at the width (a word that
    // doesn't fit on its line moves whole to the next one), CR and LF each ending a line.
    int lines = 0;
    const wxString text = winhost::WrapText(
        label, width, [&extent](const wxString& s) { return extent(s).GetWidth(); }, &lines);
    if (wrapped) *wrapped = text;
    const int lineHeight = label.empty() ? 16 : extent(wxT("Xg")).GetHeight();
    const int height = lineHeight * lines;
    return bestHeight > height ? bestHeight : height;
}

void FitTextHeight(wxWindow* window) {
    int width = window->GetSize().GetWidth();
    auto extent = [window](const wxString& text) { return window->GetTextExtent(text); };
    wxString wrapped;
    int height = FittedTextHeight(window->GetLabel(), width, 0, extent, &wrapped);
    // The text shows with its lines broken where they were counted, so the toolkit's own
    // wrapping can't need more of them.
    if (auto* text = dynamic_cast<wxStaticText*>(window)) {
        if (wrapped != text->GetLabel()) text->SetLabel(wrapped);
    }
    const int best = window->GetBestSize().GetHeight();
    if (best > height) height = best;
    // A new label may have resized the window to its text; the width is the caller's.
    window->SetSize(-1, -1, width, height, wxSIZE_USE_EXISTING);
    window->SetMinSize(wxSize(width, height));
}
