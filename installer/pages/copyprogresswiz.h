// The copy-progress page's window: it tells the user that setup is ready, turns Next into
// "Install", and runs the whole installation when Install is pressed, with a gauge and the
// current step's text refreshed at most every 100 ms.
#pragma once

#include <wx/eventfilter.h>
#include <wx/longlong.h>
#include <wx/timer.h>

#include <map>

#include "installer/pages/wizpage.h"

class wxGauge;
class wxStaticText;

class siCopyProgressWizPage : public siWizPage {
public:
    using siWizPage::siWizPage;
    ~siCopyProgressWizPage() override;

    void CreateControls() override;
    // Next reads "Install" while this page is current.
    void OnPageShown() override;
    // Install stands where Next stood on the page before: the second click of a double click on
    // that Next (or a second Enter, or Enter held down) would install before the user has seen
    // this page. Install takes effect only when pressed a double click's time (at least
    // kSettleTime ms) after the page was shown, and, when a key that presses buttons was held
    // down as it came, after that key has been let go.
    bool IsSettled() const override;
    // Installs once per page object, and the wizard moves on to the finish page; false (the
    // page stays) when the installation was refused before it began, or when the press is
    // ignored: the page has not settled yet, or the press or click that brings it began before
    // (GTK presses a button when the key that went down on it comes up, or a moment later: a
    // key held past the settling still presses Install after it has been let go).
    bool OnNextPressed() override;

    // The installation driver: the previous version's uninstaller, the product's steps, the
    // pages' steps, the step loop, the uninstall entry and the closing of the record. False,
    // with nothing changed, when an update can't take the uninstall lock.
    bool PerformInstallation();
    // Runs every step; the window is refreshed after the first step and then at most once per
    // 100 ms.
    void RunStepsWithProgress();

    wxStaticText* GetIntroText() const { return introText; }
    wxStaticText* GetStatusText() const { return statusText; }
    wxGauge* GetGauge() const { return gauge; }
    bool IsDone() const { return done; }

    // The least time between two refreshes of the window during the step loop, in ms.
    static const long kRefreshInterval = 100;
    // The least time between the page's showing and an Install that takes effect, in ms; the
    // desktop's double-click time when that is longer.
    static constexpr long kSettleTime = 500;

private:
    // Sees every key and mouse button that goes down in the program while the page is current.
    class PressWatch : public wxEventFilter {
    public:
        explicit PressWatch(siCopyProgressWizPage* page) : page(page) {}
        int FilterEvent(wxEvent& event) override;

    private:
        siCopyProgressWizPage* page;
    };
    // What the last key or button that went down since the page was shown was.
    enum class Press { None, New, Old };

    // A key or button went down: new when it was not down already and the page had settled.
    void NotePress(bool repeated);

    bool done = false;
    wxLongLong shownAt = 0;  // when the page was last shown (wxGetUTCTimeMillis)
    bool keyHeld = false;    // a key that presses buttons was held as it was shown, and still is
    wxTimer keyWatch;        // looks until it is let go
    PressWatch pressWatch{this};
    bool watching = false;          // pressWatch is one of the program's event filters
    Press lastPress = Press::None;  // the last press since the page was shown
    // The keys seen going down since, and not yet up: their codes, and when they last went down.
    std::map<long, wxLongLong> keysDown;
    // The longest time between two repeats of a held key, in ms.
    static constexpr long kRepeatGap = 1000;
    wxStaticText* introText = nullptr;
    wxStaticText* statusText = nullptr;
    wxGauge* gauge = nullptr;
};
