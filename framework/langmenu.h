// The "Languages" menu of the maker's desktop programs: one radio item per interface language. A
// choice is stored for the next start, after a question when the system cannot show the chosen
// language; the interface language of the running program does not change.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <functional>

class wxMenu;

// The menu item of language index L has the id kLanguageMenuFirstId + L.
constexpr int kLanguageMenuFirstId = 0x5A00;

class LanguageMenu : public wxEvtHandler {
public:
    // Serves the menu (the caller keeps it; it may be null, then only the choice works). Its menu
    // events come to this object.
    explicit LanguageMenu(wxMenu* menu = nullptr);
    ~LanguageMenu() override;

    // Builds a menu with one radio item per language, labelled with the language's own name.
    static wxMenu* CreateMenu();

    void OnCommand(wxCommandEvent& event);
    // True when the choice was accepted (or nothing had to change).
    bool ChooseLanguage(const wxString& code);
    // Puts the check mark on the marked language (the current language when none is).
    void UpdateLanguageCheck();

    // The language marked by the accepted choices; -1 before the first choice.
    static int GetMarkedLanguage();
    static void ResetMarkedLanguage();
    // Whether the system can show a language; CanDisplayLanguage unless replaced (tests).
    static void SetDisplayCheck(std::function<bool(int)> check);

private:
    wxMenu* menu;
};
