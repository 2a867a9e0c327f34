/*
 * Covers three small interface services: a yes/no box with a fall-back caption, fitting a path
 * into a message by dropping folders until it is narrow enough, and keyboard mnemonics for a
 * window's controls. The scope counter behind LogBesideTheBox is what IsLoggingBesideTheBox
 * reports, so log lines written inside a scope stay out of the interface's box. Mnemonics flow in
 * three steps: CollectMnemonicControls picks the controls, ChooseMnemonicsForLanguage marks their
 * labels, and AssignMnemonics writes the labels back and returns every letter now taken.
 */
#include "framework/dialogutil.h"

#include <wctype.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/statbox.h>

#include "framework/language.h"
#include "framework/translation.h"
#include "platform/msgbox.h"

bool AskYesNo(const wxString& message, wxWindow* parent, const wxString& caption) {
    wxString title = caption;
    // The application's display name is used only when an application object exists; otherwise the
    // box gets an empty title.
    if (title.empty() && wxTheApp) title = wxTheApp->GetAppDisplayName();
    return winhost::MessageBox(message, title, wxYES_NO | wxICON_QUESTION | wxCENTRE, parent) ==
           wxYES;
}

// Only the first "%s" is replaced, and any later "%s" is copied as it stands. For example, "Open
// %s (%s) 100%%" with "C:\a" gives "Open C:\a (%s) 100%".
wxString FillPathFormat(const wxString& format, const wxString& text) {
    if (format.empty()) return text;
    wxString out;
    bool filled = false;
    for (size_t i = 0; i < format.length(); ++i) {
        wxUniChar c = format[i];
        // A '%' in the last position has no following character to pair with, so it is copied
        // literally.
        if (c == '%' && i + 1 < format.length()) {
            wxUniChar n = format[i + 1];
            if (n == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (n == 's' && !filled) {
                out += text;
                filled = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

wxString ShortenPathToFit(const wxFileName& path, int windowWidth, const TextWidthMeasure& measure,
                          const wxString& format) {
    // A path with no folders has nothing to drop, so it is returned whole.
    if (path.GetDirCount() == 0)
        return FillPathFormat(format, IsolateLeftToRight(path.GetFullPath()));
    wxFileName copy(path);
    // The format is measured with its "%s" still in it. For example, a 400-wide window and a
    // format measuring 100 leave 300 for the path.
    int space = windowWidth - (format.empty() ? 0 : measure(format));
    bool marked = false;
    // On the first overflow, "..." becomes folder 0, and then the folder just after it is removed
    // on each pass. For example, C:\a\b\c\f.txt becomes C:\...\a\b\c\f.txt, then C:\...\b\c\f.txt,
    // and so on. The loop stops when only "..." is left, even if the text is still too wide.
    while (measure(copy.GetFullPath()) > space) {
        if (!marked) {
            marked = true;
            if (copy.GetDirCount() > 0) copy.PrependDir("...");
        }
        if (copy.GetDirCount() <= 1) break;
        copy.RemoveDir(1);
    }
    return FillPathFormat(format, IsolateLeftToRight(copy.GetFullPath()));
}

wxString ShortenPathToFit(const wxFileName& path, wxWindow* window, const wxString& format) {
    // Without a window there is nothing to measure against, so the full path is used.
    if (!window) return FillPathFormat(format, IsolateLeftToRight(path.GetFullPath()));
    auto measure = [window](const wxString& text) {
        return window->GetTextExtent(text).GetWidth();
    };
    return ShortenPathToFit(path, window->GetSize().GetWidth(), measure, format);
}

namespace {
// This is a count rather than a flag so that scopes can nest; logging stays beside the box until
// the outermost scope ends.
int g_besideTheBox = 0;  // live LogBesideTheBox scopes
}  // namespace

LogBesideTheBox::LogBesideTheBox() { ++g_besideTheBox; }
LogBesideTheBox::~LogBesideTheBox() { --g_besideTheBox; }
bool IsLoggingBesideTheBox() { return g_besideTheBox > 0; }

wxString SystemReasonForBox(int error, const wxString& path) {
    if (error == 0) return wxString();
    const wxString reason = TranslateSystemReason(error);
    // With no translated wording, the system's own text is logged inside the scope so that it
    // stays out of the box, and the empty reason tells the caller to leave it out of the sentence.
    if (reason.empty()) {
        LogBesideTheBox besideTheBox;
        wxLogSysError(static_cast<long>(error), wxT("'%s'"), path);
    }
    return reason;
}

bool LanguageHasNoMnemonics(const wxString& languageCode) { return IsComplexScript(languageCode); }

namespace {

bool IsSeparator(wxUniChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Separator runs produce no empty words; for example, "a  b\n" gives "a" and "b".
wxArrayString SplitWords(const wxString& text) {
    wxArrayString words;
    wxString word;
    for (wxUniChar c : text) {
        if (IsSeparator(c)) {
            if (!word.empty()) words.Add(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.Add(word);
    return words;
}

}  // namespace

wxString ChooseMnemonicsForLanguage(const wxString& languageCode, wxArrayString& labels,
                                    const wxString* used) {
    if (LanguageHasNoMnemonics(languageCode)) return wxString();
    // The first pass gathers the letters already marked with '&' in any label (only the text
    // before a tab counts), together with the caller's used letters. Everything is uppercased so
    // that later comparisons ignore case.
    wxString taken = used ? *used : wxString();
    for (const wxString& label : labels) {
        wxString text = label.BeforeFirst('\t');
        int amp = text.Find('&');
        if (amp != wxNOT_FOUND && static_cast<size_t>(amp) + 1 < text.length())
            taken += text[amp + 1];
    }
    taken.MakeUpper();

    wxString assigned;
    for (wxString& label : labels) {
        int tab = label.Find('\t');
        wxString text = tab == wxNOT_FOUND ? label : label.Left(tab);
        wxString tabPart = tab == wxNOT_FOUND ? wxString() : label.Mid(tab);
        // Empty labels and labels that already carry a '&' keep their text.
        if (text.empty() || text.Find('&') != wxNOT_FOUND) continue;
        wxArrayString words = SplitWords(text);
        size_t longest = 0;
        for (const wxString& w : words) longest = std::max(longest, w.length());
        bool done = false;
        // Position 0 of every word is tried before position 1 of any word, so word initials win.
        // For example, "Save file" with S taken gets "Save &file" and assigns F.
        for (size_t pos = 0; pos < longest && !done; ++pos) {
            for (const wxString& word : words) {
                if (pos >= word.length()) continue;
                wchar_t upper = static_cast<wchar_t>(towupper(word[pos].GetValue()));
                // Only letters that become A to Z under towupper qualify; digits, punctuation and
                // other scripts are skipped.
                if (upper < L'A' || upper > L'Z' || taken.Find(wxUniChar(upper)) != wxNOT_FOUND)
                    continue;
                wxString marked = word.Left(pos) + "&" + word.Mid(pos);
                // The first occurrence of the word in the text gets the marker, and the tab part
                // is added back behind it.
                text.Replace(word, marked, false);
                label = text + tabPart;
                taken += wxUniChar(upper);
                assigned += wxUniChar(upper);
                done = true;
                break;
            }
        }
    }
    // The letters are uppercase, in label order, with at most one per label.
    return assigned;
}

wxString ChooseMnemonics(wxArrayString& labels, const wxString* used) {
    return ChooseMnemonicsForLanguage(GetLanguageCode(kCurrentLanguage), labels, used);
}

void CollectMnemonicControls(wxWindow* window, wxWindowList& result, const wxWindowList& excluded,
                             bool walkDescendants) {
    // With walkDescendants, a child's descendants are appended before the child itself. An
    // excluded child is skipped together with everything below it.
    const wxWindowList& children = window->GetChildren();
    const size_t count = children.GetCount();
    for (size_t i = 0; i < count; ++i) {
        wxWindow* child = children[i];
        if (excluded.Find(child)) continue;
        if (walkDescendants) CollectMnemonicControls(child, result, excluded, walkDescendants);
        int id = child->GetId();
        // OK and Cancel get no letter themselves, but their descendants have already been walked.
        if (id == wxID_CANCEL || id == wxID_OK) continue;
        if (!child->IsKindOf(wxCLASSINFO(wxButton)) && !child->IsKindOf(wxCLASSINFO(wxCheckBox)) &&
            !child->IsKindOf(wxCLASSINFO(wxStaticBox)))
            continue;
        if (child->IsKindOf(wxCLASSINFO(wxStaticBox))) {
            // A run of boxes side by side gets one mnemonic, on its last box.
            while (i + 1 < count && children[i + 1]->IsKindOf(wxCLASSINFO(wxStaticBox))) {
                ++i;
                child = children[i];
            }
        }
        result.Append(child);
    }
}

wxString AssignMnemonics(wxWindow* window, const wxWindowList& excluded, const wxString& used,
                         bool walkDescendants) {
    wxWindowList controls;
    CollectMnemonicControls(window, controls, excluded, walkDescendants);
    wxArrayString labels;
    // The labels are read and written back in the list's order, so labels[i] always belongs to the
    // i-th control.
    for (wxWindow* control : controls) labels.Add(control->GetLabel());
    wxString assigned = ChooseMnemonics(labels, &used);
    size_t i = 0;
    for (wxWindow* control : controls) control->SetLabel(labels[i++]);
    // For example, used "OC" and newly assigned "SF" give "OCSF", ready to pass to a later call as
    // its used letters.
    return used + assigned;
}

wxString AssignMoreMnemonics(wxWindow* window, const wxString& used) {
    return AssignMnemonics(window, wxWindowList(), used, true);
}
