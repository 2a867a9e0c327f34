/*
 * Points the toolkit's gettext catalogues at the interface language for one scope.
 * ToolkitLanguageList builds the LANGUAGE value; the constructor saves and replaces LANGUAGE, and
 * swaps a C or POSIX LC_MESSAGES for C.UTF-8; the destructor puts both back. Each change bumps the
 * C library's catalogue counter so that cached translations are looked up again.
 */
#include "platform/toolkitlanguage.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

// The C library's count of catalogue changes: a change of LANGUAGE alone is not seen by gettext's
// cache of translations until it moves.
extern "C" int _nl_msg_cat_cntr;

namespace winhost {

namespace {

void CataloguesChanged() { ++_nl_msg_cat_cntr; }

}  // namespace

std::string ToolkitLanguageList(const wxString& localeCode) {
    const std::string code = localeCode.utf8_string();
    const std::string language = code.substr(0, code.find('_'));
    // Serbian always gets the Latin-script list, whatever region the code names.
    if (language == "sr") return "sr@latin:sr";
    // An empty code, or one with no underscore such as "ar", is the whole list; an empty list
    // leaves the constructor changing nothing.
    if (language.empty() || language == code) return code;
    return code + ":" + language;
}

ToolkitMessageLanguage::ToolkitMessageLanguage(const wxString& localeCode) {
    const std::string list = ToolkitLanguageList(localeCode);
    if (list.empty()) return;
    if (const char* old = std::getenv("LANGUAGE")) {
        hadLanguage = true;
        oldLanguage = old;
    }
    setenv("LANGUAGE", list.c_str(), 1);
    if (const char* messages = std::setlocale(LC_MESSAGES, nullptr)) {
        if (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0) {
            const std::string old = messages;
            // oldMessages is set only when the switch succeeded, and the destructor restores
            // LC_MESSAGES only when it is set.
            if (std::setlocale(LC_MESSAGES, "C.UTF-8")) oldMessages = old;
        }
    }
    CataloguesChanged();
}

ToolkitMessageLanguage::~ToolkitMessageLanguage() {
    if (hadLanguage)
        setenv("LANGUAGE", oldLanguage.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    if (!oldMessages.empty()) std::setlocale(LC_MESSAGES, oldMessages.c_str());
    CataloguesChanged();
}

}  // namespace winhost
