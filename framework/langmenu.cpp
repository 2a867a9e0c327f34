/*
 * Serves a menu of languages whose radio items use consecutive ids starting at
 * kLanguageMenuFirstId. Picking an item asks, in the picked language, for confirmation, then saves
 * the choice for the next start. The running language is not changed. The marked language and the
 * display check are file-level statics, so every LanguageMenu shares them.
 */
#include "framework/langmenu.h"

#include <wx/app.h>
#include <wx/menu.h>

#include "framework/config.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "platform/msgbox.h"

namespace {

// -1 means nothing was chosen in this run, and the running language is shown as checked.
int markedLanguage = -1;

// When empty, CanShow falls back to CanDisplayLanguage.
std::function<bool(int)>& DisplayCheck() {
    static std::function<bool(int)> check;
    return check;
}

bool CanShow(int index) {
    return DisplayCheck() ? DisplayCheck()(index) : CanDisplayLanguage(index);
}

}  // namespace

LanguageMenu::LanguageMenu(wxMenu* served) : menu(served) {
    // Binds one handler to the whole id range. The destructor must unbind exactly the same range.
    if (menu)
        menu->Bind(wxEVT_MENU, &LanguageMenu::OnCommand, this, kLanguageMenuFirstId,
                   kLanguageMenuFirstId + GetLanguageCount() - 1);
}

LanguageMenu::~LanguageMenu() {
    if (menu)
        menu->Unbind(wxEVT_MENU, &LanguageMenu::OnCommand, this, kLanguageMenuFirstId,
                     kLanguageMenuFirstId + GetLanguageCount() - 1);
}

wxMenu* LanguageMenu::CreateMenu() {
    auto* result = new wxMenu;
    for (int i = 0; i < GetLanguageCount(); ++i)
        result->AppendRadioItem(kLanguageMenuFirstId + i, GetLanguageName(i));
    return result;
}

void LanguageMenu::OnCommand(wxCommandEvent& event) {
    // Ids outside the language range are ignored.
    int index = event.GetId() - kLanguageMenuFirstId;
    if (index < 0 || index >= GetLanguageCount()) return;
    ChooseLanguage(GetLanguageCode(index));
}

bool LanguageMenu::ChooseLanguage(const wxString& code) {
    // Choosing the running language again is accepted at once, without a question.
    if (code.CmpNoCase(GetLanguageCode(kCurrentLanguage)) == 0) return true;
    const int current = GetCurrentLanguage();
    // The first choice of the run records the language that is actually running.
    if (markedLanguage < 0) markedLanguage = current;

    const int chosen = FindLanguageIndex(code, true);
    // The question is asked in the chosen language.
    SetUiLanguage(chosen);
    const bool canShow = CanShow(chosen);
    wxString message;
    long style;
    if (canShow) {
        message = Translate("This setting will be effective the next time the program is run.");
        style = wxOK | wxICON_INFORMATION | wxCENTRE;
    } else {
        message = wxString::Format(
            Translate("Your current regional setting does not seem capable of displaying text in "
                      "this language.\nAre you sure you want to select %s?\n\nIf you choose Yes, "
                      "it will be effective the next time the program is run."),
            GetLanguageName(chosen));
        style = wxYES_NO | wxCANCEL | wxICON_WARNING | wxCENTRE;
    }
    const wxString caption = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
    // When the text can be shown, only OK is offered. Otherwise Yes, No or Cancel.
    const int answer = winhost::MessageBox(message, caption, style, nullptr);
    // The change takes effect at the next start only.
    SetUiLanguage(current);

    // No and Cancel leave the setting alone and move the radio check back to the marked language.
    if (canShow || answer == wxYES || answer == wxOK) {
        SaveLanguageSetting(code, false);
        // The menu keeps the chosen language checked even though the program keeps running in the
        // old one.
        markedLanguage = chosen;
        return true;
    }
    UpdateLanguageCheck();
    return false;
}

void LanguageMenu::UpdateLanguageCheck() {
    if (!menu) return;
    // Puts the check back on the marked language, or on the running one when none is marked.
    int index = markedLanguage >= 0 ? markedLanguage : GetCurrentLanguage();
    wxMenuItem* item = menu->FindItem(kLanguageMenuFirstId + index);
    if (item) item->Check();
}

int LanguageMenu::GetMarkedLanguage() { return markedLanguage; }

void LanguageMenu::ResetMarkedLanguage() { markedLanguage = -1; }

// Passing an empty function restores the default check.
void LanguageMenu::SetDisplayCheck(std::function<bool(int)> check) {
    DisplayCheck() = std::move(check);
}
