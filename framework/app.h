// The framework's application class, the common base of the maker's applications.
//
// A run that shows no window (silent installation or uninstall, update copy, extract-only) must
// work on a machine without a display server: when no display server answers (neither DISPLAY
// nor WAYLAND_DISPLAY is set, or what they name isn't there) the GTK part of wxWidgets' start-up
// is skipped and the application takes wxWidgets' console traits: the log, the message output
// and assertion reports go to standard error, and event loops run without GDK. With a display
// the application is an ordinary wxWidgets GUI application.
#pragma once

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/filename.h>
#include <wx/string.h>
#include <wx/vector.h>
#include <wx/weakref.h>

#include <functional>

#include "base/ptrlist.h"
#include "base/threadlock.h"

struct qvMSG;
class qvRunFuncEvent;

class qvApp : public wxApp {
public:
    // A hook that sees raw messages before the main loop dispatches them. The customised main
    // loop hands them over; this program registers none.
    class CustomMsgPreProcessor {
    public:
        virtual ~CustomMsgPreProcessor() = default;
        // True when it handled the message; *result then tells whether the message is done with
        // (false lets it be dispatched all the same).
        virtual bool Process(qvMSG* msg, bool* result) = 0;
    };
    // The main loop that offers raw messages to the pre-processors (framework/events.h).
    class CustomizedMainLoop;

    qvApp();
    ~qvApp() override;

    bool Initialize(int& argc, wxChar** argv) override;
    void CleanUp() override;
    wxAppTraits* CreateTraits() override;
    bool OnInit() override;
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override;

    // The concrete application's start operation; its result is OnInit's.
    virtual bool OnStart() = 0;
    // Whether the run is to leave the machine as it found it (asked before anything is written:
    // the settings migrations are skipped, and the host makes no folder and writes no hive).
    virtual bool ChangesNothing() { return false; }
    // Whether the run starts with a host that only looks and changes the machine only once it
    // calls BeginChanges (after it has checked what it will meet).
    virtual bool DefersChanges() { return false; }
    // Leaves the host that only looks, runs `first` (the run's first change, which may refuse:
    // taking its lock) and then the settings migrations; once, and nothing for a run that
    // changes nothing. False when `first` refused: the host only looks again.
    bool BeginChanges(const std::function<bool()>& first = {});
    // Called once the changes have begun.
    virtual void ChangesBegun() {}
    virtual wxString GetDisplayName() const;
    virtual wxWindow* GetMainWindow() const;
    virtual wxFileName GetUninstallerPath() const;
    virtual int GetProductId() const = 0;
    virtual wxString GetVersionString() const;
    virtual wxString GetRegistryName() const;
    // The name of the settings key below Software\(vendor) that an installation of the running
    // product writes its "InstallationDir" under: the registry name and the application name
    // (IsInstalledForAllUsers reads the scope there).
    virtual wxString GetInstallationKeyName() const;

    bool IsMirthlow() const;
    // Whether the running product is installed for all users (IsInstalledForAllUsersUnder of
    // GetInstallationKeyName).
    bool IsInstalledForAllUsers() const;
    void SetLanguage(const wxString& code);
    bool UseJapaneseHelp() const;

    // --- Event filtering, the run-on-main-thread event and the main loop (framework/events.cpp)
    // Drops user input while input eaters live (framework/events.h).
    int FilterEvent(wxEvent& event) override;
    // Runs a CustomizedMainLoop as the application's main loop.
    int MainLoop() override;
    // The pre-processors; the list owns them once it is emptied with DeleteAll.
    DynList<CustomMsgPreProcessor>& GetPreProcessors() { return preProcessors; }
    void OnRunFunction(qvRunFuncEvent& event);

    // Whether this run started without a display server (no window can be shown).
    static bool IsHeadless() { return headless; }
    // The decision Initialize makes: what the program decided at its start (SetDisplayMissing),
    // else whether no display server answers (winhost::HasDisplay).
    static bool DisplayIsMissing();
    // The program's start has asked whether a display answers: the run keeps that answer.
    static void SetDisplayMissing(bool missing);

protected:
    DynList<CustomMsgPreProcessor> preProcessors;
    OruThreadLock lock;
    int blockCount = 0;
    int pauseCount = 0;
    int recordMode = -1;
    // A copy of an eaten event, owned, and the handler it is replayed to when that still exists
    // (the application when the event's object is no handler).
    struct KeptEvent {
        wxEvent* event;
        wxWeakRef<wxEvtHandler> target;
        bool hasTarget;
    };
    wxVector<KeptEvent> keptEvents;

private:
    friend class EventEaterHelper;
    static bool headless;
    static int displayDecided;  // -1: not decided, else whether it is missing
    bool changing = false;      // BeginChanges has left the host that only looks
    wxDECLARE_EVENT_TABLE();
};

// The running application as the framework's class; null when there is none or it is not one.
qvApp* qvGetApp();

// Makes a toolkit assertion that is reached in spite of every check a line on standard error
// ("Internal error (toolkit assertion) ..."), after which the run goes on: it never shows the
// toolkit's box, whose Stop ends the process with SIGTRAP (leaving its lock and temporary files)
// and which would hold a silent run until someone answers it.
void ReportAssertionsOnStandardError();

// "NT10.0" on Windows 10, "9X4.10" on the 9x family, "XYZ0.0" for an unknown platform.
// Whether the installation whose settings key is Software\(vendor)\(name) is one for all users:
// the machine's key (64-bit view) holds its "InstallationDir" and the user's key holds none (the
// user's own installation is what the settings are read from first). Logs nothing.
bool IsInstalledForAllUsersUnder(const wxString& vendor, const wxString& name);

wxString GetOsTag();
// "win" + GetOsTag(): the platform value of the maker's web addresses.
wxString GetPlatformTag();
// The version text for display: one trailing ".0" removed ("8.1.0" gives "8.1"). An empty text
// stands for the running product's version.
wxString GetVersionText(const wxString& version = wxString());
// Chooses the interface language at start: the stored setting, else the system's language.
void ApplyStartupLanguage();
// Looks for the product's help start page, in the given folder only, or else in the usual
// places; result is untouched when nothing is found.
bool FindHelpFile(wxFileName& result, const wxFileName* folder = nullptr);
// The help start pages FindHelpFile looks for below a folder, best first: paths relative to the
// folder with "/" between folders ("Help/de/index.html", ..., "Help/index.html").
wxArrayString HelpPageNames();
