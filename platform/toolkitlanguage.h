// The language of the toolkit's own texts (GTK's folder chooser: "Recent", "Home", "Other
// Locations", its buttons), which GTK takes from its message catalogues in the language of the
// process's environment, not from the program's interface language.
#pragma once

#include <wx/string.h>

#include <string>

namespace winhost {

// The message-language list (as LANGUAGE takes it) for an interface locale code: the code and its
// language alone ("de_DE" gives "de_DE:de", "ar" gives "ar"); Serbian, which the interface writes
// in Latin letters, gives "sr@latin:sr".
std::string ToolkitLanguageList(const wxString& localeCode);

// While one lives, the toolkit's catalogues answer in the given interface language, where it has
// them: LANGUAGE names it, and a process in the "C" locale (which ignores LANGUAGE) takes the
// messages of C.UTF-8. Made right before a toolkit dialog is shown, on the interface thread;
// everything is as it was afterwards.
class ToolkitMessageLanguage {
public:
    explicit ToolkitMessageLanguage(const wxString& localeCode);
    ~ToolkitMessageLanguage();
    ToolkitMessageLanguage(const ToolkitMessageLanguage&) = delete;
    ToolkitMessageLanguage& operator=(const ToolkitMessageLanguage&) = delete;

private:
    bool hadLanguage = false;
    std::string oldLanguage;
    std::string oldMessages;  // the LC_MESSAGES locale to go back to; empty: left alone
};

}  // namespace winhost
