// The wizard's adapter onto the framework and the host layer.
#include "installer/pages/wizardhost.h"

#include <wx/dirdlg.h>

#include <deque>

#include "framework/app.h"
#include "framework/browser.h"
#include "framework/config.h"
#include "framework/dialogutil.h"
#include "framework/feedback.h"
#include "framework/fileutil.h"
#include "framework/language.h"
#include "platform/toolkitlanguage.h"

namespace wizardhost {

namespace {
// Scripted chooser answers, taken from the front in the order they were pushed.
std::deque<wxString> g_scriptedFolders;
// The default path of every chooser call, including calls that a scripted answer served.
std::vector<wxString> g_openedAt;
}  // namespace

wxString AssignMnemonics(wxWindow* window, const wxWindowList& excluded, const wxString& used,
                         bool walkDescendants) {
    // The :: qualifier reaches the global function of the same name instead of this wrapper.
    return ::AssignMnemonics(window, excluded, used, walkDescendants);
}

wxString AssignMoreMnemonics(wxWindow* window, const wxString& used) {
    return ::AssignMoreMnemonics(window, used);
}

void FitTextHeight(wxWindow* window) { ::FitTextHeight(window); }

wxString BuildFeedbackUrl(const wxString& productAndVersion) {
    return ::BuildFeedbackUrl(productAndVersion);
}

void SaveLanguageSetting(const wxString& code, bool machineWide) {
    ::SaveLanguageSetting(code, machineWide);
}

bool UseJapaneseHelp() {
    // Without an app object the answer is false.
    qvApp* app = qvGetApp();
    return app && app->UseJapaneseHelp();
}

void StoreLastAskedCheckForUpdate() { ::StoreLastAskedCheckForUpdate(); }

bool CanWriteToFolder(const wxFileName& folder, int* error) {
    return ::CanWriteToFolder(folder, error);
}

wxString ChooseFolder(const wxString& message, const wxString& defaultPath, wxWindow* parent) {
    // Noted before any answer is given, so scripted calls are recorded as well.
    g_openedAt.push_back(defaultPath);
    if (!g_scriptedFolders.empty()) {
        const wxString answer = g_scriptedFolders.front();
        // Each scripted answer is used only once; an empty one stands for Cancel.
        g_scriptedFolders.pop_front();
        return answer;
    }
    // GTK's chooser names its places and buttons from its own catalogues: in the wizard's
    // language, not the desktop's.
    const winhost::ToolkitMessageLanguage language(GetLanguageCode());
    return wxDirSelector(message, defaultPath, wxDD_DEFAULT_STYLE, wxDefaultPosition, parent);
}

void PushScriptedFolders(std::initializer_list<wxString> answers) {
    for (const wxString& answer : answers) g_scriptedFolders.push_back(answer);
}

void ClearScriptedFolders() { g_scriptedFolders.clear(); }

// Returns a copy, so clearing the record later does not change a list already fetched.
std::vector<wxString> ChooserOpenedAt() { return g_openedAt; }

void ClearChooserOpenedAt() { g_openedAt.clear(); }

}  // namespace wizardhost
