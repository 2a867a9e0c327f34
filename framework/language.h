// The interface languages: the table of the 25 languages, the charset table, and the choice of
// the interface language at start-up and on request. Texts are translated by translation.h.
#pragma once

#include <wx/string.h>

#include <functional>

class wxCSConv;

// As a language index: the current interface language.
constexpr int kCurrentLanguage = 0x789ABCDE;

int GetLanguageCount();  // 25

// The language's own name ("Deutsch"); the current language for kCurrentLanguage, English for an
// index outside the table.
wxString GetLanguageName(int index = kCurrentLanguage);
// The locale code ("de_DE"); same rule for the index.
wxString GetLanguageCode(int index = kCurrentLanguage);

int GetCurrentLanguage();

// Chooses the interface language and makes it current; returns its index. An empty code means
// the stored setting or, when that is absent or "EN_US", the system's language (Japanese on a
// system whose ANSI code page is 932), as the host's OS identity reports them. An unknown code
// returns 0 and changes nothing.
int SelectUiLanguage(const wxString& code);
// The system's language as SelectUiLanguage follows it, without reading any setting: wxWidgets'
// canonical name ("de_DE"), "ja_JP" on a system whose ANSI code page is 932, "EN_US" when
// wxWidgets does not know the system's language.
wxString SystemUiLanguageCode();

// Makes a language current (an index outside the table means English): empties the text cache,
// creates the charset converter and the locale for it, and points wxWidgets' translations at it.
void SetUiLanguage(int index);

// The language whose code equals the code ignoring case, else the first whose code begins with the
// same two letters; else 0 when fallBackToEnglish is set, -1 otherwise.
int FindLanguageIndex(const wxString& code, bool fallBackToEnglish);

// Whether the language may be offered to the user; every language may.
bool IsLanguageAllowed(const wxString& code);

// Japanese, Chinese, Korean, Thai and Arabic: scripts that get no keyboard mnemonics.
bool IsComplexScript(const wxString& code);
bool IsUiComplexScript();

// Whether the interface language is written right to left (Arabic and Farsi among ours).
bool IsUiRightToLeft();
// A left-to-right text (a path, a file or key name) to be put into a sentence of the interface:
// in a right-to-left interface it is wrapped in a left-to-right isolate (U+2066 ... U+2069), so
// that it reads in its own order and leaves the sentence's order alone; otherwise unchanged.
wxString IsolateLeftToRight(const wxString& text);
// The same for what a sentence of the interface tells the user to type: each command-line switch
// ("--silent") and setting ("WINHOST_ROOT=\"%s\"") in it is isolated in a right-to-left
// interface, so that its dashes and signs, which have no direction of their own, stay where they
// are typed instead of taking the sentence's side; otherwise the text is unchanged.
wxString IsolateCommandWords(const wxString& text);

// Whether every translation of the language decodes.
bool CanDisplayLanguage(int index);

// One row of the charset table.
struct CharsetRow {
    const char* codes;  // comma-separated locale codes
    int encoding;       // wxFontEncoding
    const char* charset;
};

// The row for a locale code: the first whose code list holds the code, else the first that holds
// its first two letters followed by "_"; nullptr for none. The empty code finds the first row.
const CharsetRow* FindCharsetRow(const wxString& code);
// The row's wxFontEncoding, or -1 when there is no row.
int GetCharsetEncoding(const wxString& code);

// The charset converter of the current language (nullptr before the first choice).
const wxCSConv* GetUiCharsetConverter();

// Where SelectUiLanguage reads the stored language setting; empty: the configuration store's
// ReadLanguageSetting. Tests replace it. (The system's language and code page come from the
// host's OS identity.)
struct UiLanguageSources {
    // The stored "/Language" setting, or the given default when none is stored.
    std::function<wxString(const wxString& defaultCode)> storedLanguage;
};
void SetUiLanguageSources(const UiLanguageSources& sources);

// Releases the locale, the converter, the text cache and wxWidgets' translations (done at exit).
void ReleaseUiLanguage();
