// Translation of the interface texts.
//
// Every text the user sees is written in the code in English and looked up, when it is shown, in
// the translation table of the current interface language (language.h). A text that is not one
// of the table's source texts comes back unchanged. wxWidgets' own texts (wizard and message-box
// buttons, its messages) are served from the same table: see AttachTranslationsToWx.
//
// Results are returned by value, so a translated text stays valid whatever is looked up or
// whichever language is chosen afterwards.
#pragma once

#include <wx/string.h>

// The translation of an English source text into the current language, or the text itself.
wxString Translate(const wxString& text);

// Like Translate, for labels that wxWidgets hands over with a leading "&": that "&" is dropped
// and the rest translated. Mnemonics are assigned again when a page is shown.
wxString TranslateLabel(const wxString& text);

// The system's reason for a failure (an errno value) in the interface language, for a box that
// names it beside the program's own sentence: the translation of its wording for the reasons the
// program can meet (winhost::ReasonSourceText: no space, no rights, read-only, busy, not a folder,
// a folder, name too long, no such file, too many links, file exists, folder not empty); in an
// English interface the system's own text for any other. Empty when the interface language has
// no wording of it: the reason then goes beside the box, to the log and standard error, and the
// box says the program's sentence alone.
wxString TranslateSystemReason(int error);

// The position 0 to GetSourceTextCount() - 1 of a source text, or -1.
int FindSourceText(const wxString& text);
int GetSourceTextCount();
// The English source text at a position (empty outside the table).
wxString GetSourceText(int position);

// Decodes UTF-8 strictly into *out; false (and *out empty) for invalid UTF-8 or a text of more
// than 16384 characters. Logs nothing.
bool DecodeUtf8Text(const char* utf8, wxString* out);

// The legal notices of the welcome page, in the order it shows them; both are source texts.
inline constexpr const char kCopyrightNoticeText[] =
    "WARNING: This program is protected by copyright law and international treaties.";
inline constexpr const char kReproductionNoticeText[] =
    "Unauthorized reproduction or distribution of this program, or any portion of it, may result "
    "in severe civil and criminal penalties, and will be prosecuted to the maximum extent possible "
    "under the law.";

// --- Used by the language selection (language.cpp) ---

// Empties the cache of decoded texts.
void ClearTranslationCache();

// The display name of a language (0 to 24) through the text cache; false when it does not decode.
bool CachedLanguageName(int index, wxString* out);

// Makes wxWidgets take its translations from the table of the given language. Installs the
// program's own wxTranslations object (with a loader that builds catalogues from the table, so
// nothing is read from disk) the first time, or again when something replaced it. Catalogues
// of earlier languages stay loaded behind the current one, so a text that wxGetTranslation has
// handed out stays valid after a change of language.
void AttachTranslationsToWx(int languageIndex);

// Removes the program's wxTranslations object from wxWidgets (at exit).
void DetachTranslationsFromWx();
