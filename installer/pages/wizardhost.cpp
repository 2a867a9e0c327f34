// The wizard's adapter onto the framework and the host layer.
#include "installer/pages/wizardhost.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/tokenzr.h>

#include <deque>

#include "framework/fileutil.h"
#include "framework/language.h"
#include "installer/enginehost.h"
#include "installer/setuphost.h"

namespace wizardhost {

namespace {
std::deque<wxString> g_scriptedFolders;
std::vector<wxString> g_openedAt;
}  // namespace

bool AskYesNo(const wxString& message, wxWindow* parent, const wxString& caption) {
    return enginehost::AskYesNo(message, parent, caption);
}

wxString AssignMnemonics(wxWindow*, const wxWindowList&, const wxString& used, bool) {
    return used;
}

wxString AssignMoreMnemonics(wxWindow*, const wxString& used) { return used; }

void FitTextHeight(wxWindow* window) {
    const int width = window->GetSize().GetWidth();
    const int lineHeight = window->GetCharHeight();
    int lines = 0;
    wxStringTokenizer paragraphs(window->GetLabel(), wxT("\n"), wxTOKEN_RET_EMPTY_ALL);
    while (paragraphs.HasMoreTokens()) {
        const wxString paragraph = paragraphs.GetNextToken();
        ++lines;
        wxString line;
        wxStringTokenizer words(paragraph, wxT(" "));
        while (words.HasMoreTokens()) {
            const wxString word = words.GetNextToken();
            const wxString longer = line.empty() ? word : line + wxT(" ") + word;
            if (!line.empty() && window->GetTextExtent(longer).GetWidth() > width) {
                ++lines;
                line = word;
            } else {
                line = longer;
            }
        }
    }
    const int height = lines * lineHeight;
    window->SetSize(-1, -1, -1, height, wxSIZE_USE_EXISTING);
    window->SetMinSize(wxSize(width, height));
}

wxString ShortenPathToFit(const wxFileName& path, wxWindow* window, const wxString& format) {
    return enginehost::ShortenPathToFit(path, window, format);
}

void OpenUrlInBrowser(const wxString& address) { enginehost::OpenUrlInBrowser(address); }

wxString BuildFeedbackUrl(const wxString& productAndVersion) {
    return wxT("https://www.corvanel.example/feedback?product=") + productAndVersion;
}

void SaveLanguageSetting(const wxString&, bool) {}

bool IsInstalledForAllUsers() { return setuphost::IsInstalledForAllUsers(); }

bool UseJapaneseHelp() { return GetLanguageCode().Lower().StartsWith(wxT("ja")); }

void StoreLastAskedCheckForUpdate() {}

bool MakeDirPath(const wxFileName& folder) { return ::MakeDirPath(folder); }

bool CanWriteToFolder(const wxFileName& folder) { return ::CanWriteToFolder(folder); }

bool CanWriteMachineSettings(bool quiet) { return setuphost::CanWriteMachineSettings(quiet); }

wxString ChooseFolder(const wxString& message, const wxString& defaultPath, wxWindow* parent) {
    g_openedAt.push_back(defaultPath);
    if (!g_scriptedFolders.empty()) {
        const wxString answer = g_scriptedFolders.front();
        g_scriptedFolders.pop_front();
        return answer;
    }
    return wxDirSelector(message, defaultPath, wxDD_DEFAULT_STYLE, wxDefaultPosition, parent);
}

void PushScriptedFolders(std::initializer_list<wxString> answers) {
    for (const wxString& answer : answers) g_scriptedFolders.push_back(answer);
}

void ClearScriptedFolders() { g_scriptedFolders.clear(); }

std::vector<wxString> ChooserOpenedAt() { return g_openedAt; }

void ClearChooserOpenedAt() { g_openedAt.clear(); }

}  // namespace wizardhost
