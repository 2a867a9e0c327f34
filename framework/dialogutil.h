// Small interface services: a yes/no question, fitting a path into a message for the width of
// the window that shows it, and automatic keyboard mnemonics for a window's controls.
#pragma once

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>
#include <wx/window.h>

#include <functional>

// True when the user answers Yes. An empty caption stands for the application's display name.
bool AskYesNo(const wxString& message, wxWindow* parent, const wxString& caption = wxString());

// The format with the path's full text in place of its "%s" (the path alone when the format is
// empty); folders behind the volume are replaced by "..." one by one until the text fits the
// window's width. In a right-to-left interface the path is isolated (IsolateLeftToRight).
wxString ShortenPathToFit(const wxFileName& path, wxWindow* window, const wxString& format);

// The same with the window's width and text measurement given; the window form passes its own.
using TextWidthMeasure = std::function<int(const wxString&)>;
wxString ShortenPathToFit(const wxFileName& path, int windowWidth, const TextWidthMeasure& measure,
                          const wxString& format);

// Puts the text in place of the first "%s" of a format (and "%%" becomes "%"). A translated
// format is data, so it is never handed to printf.
wxString FillPathFormat(const wxString& format, const wxString& text);

// While one lives, the log's messages go on to the log target that was there before the program's
// interface log (standard error when there was none) but not into the message box the interface
// shows: for the library's own lines (system error texts, registry errors, in English) behind the
// program's translated sentence, which is what the user reads.
class LogBesideTheBox {
public:
    LogBesideTheBox();
    ~LogBesideTheBox();
    LogBesideTheBox(const LogBesideTheBox&) = delete;
    LogBesideTheBox& operator=(const LogBesideTheBox&) = delete;
};
bool IsLoggingBesideTheBox();

// The one treatment of the system's reason (an errno value) for a failure at the path that a box,
// a page or a refusal tells: its wording in the interface language (TranslateSystemReason), for
// the sentence to name; or, when the interface language has no wording of it, empty, and the
// reason goes beside the box in the system's words (to the log and standard error), so that no
// English reason stands inside a translated sentence. Empty, and nothing logged, for 0.
wxString SystemReasonForBox(int error, const wxString& path);

wxString AssignMnemonics(wxWindow* window, const wxWindowList& excluded, const wxString& used,
                         bool walkDescendants);
wxString AssignMoreMnemonics(wxWindow* window, const wxString& used);
// Gives the labels "&" accelerators on letters not yet used, for the current interface language.
// Returns the letters assigned, in order.
wxString ChooseMnemonics(wxArrayString& labels, const wxString* used);
// The same for the interface language with the given locale code.
wxString ChooseMnemonicsForLanguage(const wxString& languageCode, wxArrayString& labels,
                                    const wxString* used);
// Languages whose scripts have no letters to underline: Japanese, Chinese, Korean, Thai, Arabic.
bool LanguageHasNoMnemonics(const wxString& languageCode);
void CollectMnemonicControls(wxWindow* window, wxWindowList& result, const wxWindowList& excluded,
                             bool walkDescendants);
