#include "platform/msgbox.h"

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/hostenv.h"
#include "platform/textwrap.h"

namespace winhost {

namespace {

std::mutex g_lock;
std::deque<Answer> g_script;
std::vector<ShownMessage> g_shown;
wxString g_envParsed;  // the WINHOST_ANSWERS text the queue below was made from
std::deque<Answer> g_envScript;
bool g_rightToLeft = false;
BoxWatcher g_watcher;

// The buttons' ids: not wxWidgets' stock ids, whose buttons GTK would name itself, in the
// process's language rather than the interface's.
const int kFirstButtonId = wxID_HIGHEST + 0x5B0;
int ButtonId(Answer answer) { return kFirstButtonId + static_cast<int>(answer); }

// The widest a box's text is: 60 average characters, and never more than the screen leaves.
const int kTextChars = 60;
const size_t kLongestRun = 120;

// Lines of a label start at the edge the text is read from, whatever direction the label had
// when it was made: wxWidgets turns a label's alignment round when the toolkit's default
// direction is right to left at that moment (as it is while the wizard is open), and GTK turns
// it round once more for a right-to-left label, which would leave the lines at the far edge.
void AlignAtTheStart(wxWindow* label) {
    using SetJustify = void (*)(void*, int);
    using SetAlign = void (*)(void*, float);
    static const auto setJustify =
        reinterpret_cast<SetJustify>(dlsym(RTLD_DEFAULT, "gtk_label_set_justify"));
    static const auto setXAlign =
        reinterpret_cast<SetAlign>(dlsym(RTLD_DEFAULT, "gtk_label_set_xalign"));
    void* handle = label->GetHandle();
    if (!handle) return;
    if (setJustify) setJustify(handle, 0);  // GTK_JUSTIFY_LEFT: the start side
    if (setXAlign) setXAlign(handle, 0.0f);
}

// A list that scrolls shows that it does: GTK's overlay scroll bar is drawn over the text only
// while the pointer moves over it, so nothing would tell the user that more lines follow. The
// scroll bar stands beside the text, always.
void ShowScrollBar(wxScrolledWindow* scroller) {
    using SetOverlay = void (*)(void*, int);
    static const auto setOverlay = reinterpret_cast<SetOverlay>(
        dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_overlay_scrolling"));
    if (void* handle = scroller->GetHandle(); handle && setOverlay) setOverlay(handle, 0);
    scroller->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_ALWAYS);
}

// A label with the text wrapped to the width, its lines read from the side the interface reads
// from.
wxStaticText* MakeText(wxWindow* parent, const wxString& text, int width) {
    auto* label = new wxStaticText(parent, wxID_ANY, wxString());
    wxString wrapped = WrapText(
        text, width, [label](const wxString& s) { return label->GetTextExtent(s).GetWidth(); });
    if (g_rightToLeft) {
        // A right-to-left mark first on every line: a line that starts with a path (isolated
        // left to right) is still a right-to-left line.
        wxString marked;
        for (const wxString& line : wxSplit(wrapped, '\n', 0))
            marked += (marked.empty() ? wxString() : wxString("\n")) + wxUniChar(0x200F) + line;
        wrapped = marked;
    }
    label->SetLabel(wrapped);
    AlignAtTheStart(label);
    return label;
}

// What a box needs beside its text, in pixels: the window frame's title bar and borders, the
// button row and the margins.
const int kFrameAndButtons = 140;

// The program's own message box.
class BoxDialog : public wxDialog {
public:
    BoxDialog(wxWindow* parent, const wxString& message, const wxString& caption, long style)
        : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        const wxArtID art = (style & wxICON_ERROR)         ? wxART_ERROR
                            : (style & wxICON_WARNING)     ? wxART_WARNING
                            : (style & wxICON_QUESTION)    ? wxART_QUESTION
                            : (style & wxICON_INFORMATION) ? wxART_INFORMATION
                                                           : wxArtID();
        if (!art.empty()) {
            const wxBitmap icon = wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX);
            if (icon.IsOk()) row->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxALL, 10);
        }
        int room = kTextChars * GetCharWidth();
        const int shownOn = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
        const wxRect screen =
            wxDisplay(shownOn == wxNOT_FOUND ? 0u : unsigned(shownOn)).GetClientArea();
        if (screen.GetWidth() > 0 && room > screen.GetWidth() / 2) room = screen.GetWidth() / 2;
        // The label is given with its own line breaks: "&" stays a character.
        wxString shown = ShortenLongRuns(message, kLongestRun);
        shown.Replace(wxT("&"), wxT("&&"));
        auto* text = MakeText(this, shown, room);
        // A text higher than the room the screen leaves for it (a long list of folders, a batch
        // of failures) scrolls, all but its last paragraph, so that the closing sentence and the
        // buttons stay in sight. The room: the screen less the frame's title bar, the button row
        // and the margins.
        const int reserved = kFrameAndButtons + 3 * GetCharHeight();
        const int textRoom = screen.GetHeight() - reserved;
        const int lastBreak = shown.Find('\n', true);
        if (screen.GetHeight() > 0 && text->GetBestSize().GetHeight() > textRoom) {
            text->Destroy();
            const wxString body = lastBreak == wxNOT_FOUND ? shown : shown.Left(lastBreak);
            const wxString closing =
                lastBreak == wxNOT_FOUND ? wxString() : shown.Mid(lastBreak + 1);
            auto* texts = new wxBoxSizer(wxVERTICAL);
            wxStaticText* last = closing.empty() ? nullptr : MakeText(this, closing, room);
            int lastHeight = last ? last->GetBestSize().GetHeight() + 10 : 0;
            if (last && lastHeight > textRoom / 2) {
                // A last paragraph that is itself most of the text scrolls with the rest.
                last->Destroy();
                last = nullptr;
                lastHeight = 0;
            }
            auto* scroller =
                new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
            wxStaticText* list = MakeText(scroller, last ? body : shown, room);
            auto* inside = new wxBoxSizer(wxVERTICAL);
            // A little room between the lines' ends and the scroll bar.
            inside->Add(list, 0, wxRIGHT, GetCharWidth());
            scroller->SetSizer(inside);
            scroller->FitInside();
            scroller->SetScrollRate(0, GetCharHeight());
            ShowScrollBar(scroller);
            const int listHeight = std::max(textRoom - lastHeight, 3 * GetCharHeight());
            // The list's width and the scroll bar's beside it.
            scroller->SetMinSize(wxSize(inside->GetMinSize().GetWidth() +
                                            wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, scroller),
                                        std::min(listHeight, inside->GetMinSize().GetHeight())));
            texts->Add(scroller, 0, wxEXPAND);
            if (last) texts->Add(last, 0, wxTOP, 10);
            row->Add(texts, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
        } else {
            row->Add(text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
        }

        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->AddStretchSpacer();
        std::vector<std::pair<Answer, const char*>> offered;
        Answer preferred = Answer::Ok;
        Answer escape = Answer::Ok;
        if (style & kRetryCancelStyle) {
            offered = {{Answer::Retry, "Retry"}, {Answer::Cancel, "Cancel"}};
            preferred = Answer::Retry;
            escape = Answer::Cancel;
        } else if (style & wxYES_NO) {
            offered = {{Answer::Yes, "Yes"}, {Answer::No, "No"}};
            if (style & wxCANCEL) offered.push_back({Answer::Cancel, "Cancel"});
            preferred = (style & wxCANCEL) && (style & wxCANCEL_DEFAULT) ? Answer::Cancel
                        : (style & wxNO_DEFAULT)                         ? Answer::No
                                                                         : Answer::Yes;
            escape = (style & wxCANCEL) ? Answer::Cancel : Answer::No;
        } else {
            offered = {{Answer::Ok, "OK"}};
            if (style & wxCANCEL) offered.push_back({Answer::Cancel, "Cancel"});
            preferred =
                (style & wxCANCEL) && (style & wxCANCEL_DEFAULT) ? Answer::Cancel : Answer::Ok;
            escape = (style & wxCANCEL) ? Answer::Cancel : Answer::Ok;
        }
        for (const auto& [answer, label] : offered) {
            auto* button = new wxButton(this, ButtonId(answer), wxGetTranslation(label));
            buttons->Add(button, 0, wxLEFT, 6);
            if (answer == preferred) {
                button->SetDefault();
                button->SetFocus();
            }
            button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { EndModal(event.GetId()); });
        }
        SetEscapeId(ButtonId(escape));
        SetAffirmativeId(ButtonId(preferred));

        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(row, 1, wxEXPAND);
        top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
        SetSizerAndFit(top);
        if (g_rightToLeft) SetDirectionDeep(this);
        CentreOnParent();
    }

    static Answer AnswerOf(int id) {
        for (Answer a : {Answer::Ok, Answer::Cancel, Answer::Yes, Answer::No, Answer::Retry})
            if (ButtonId(a) == id) return a;
        return Answer::Cancel;
    }

private:
    static void SetDirectionDeep(wxWindow* window) {
        window->SetLayoutDirection(wxLayout_RightToLeft);
        for (wxWindow* child : window->GetChildren()) SetDirectionDeep(child);
    }
};

bool ParseAnswer(const wxString& text, Answer* answer) {
    static const Answer all[] = {Answer::Ok, Answer::Cancel, Answer::Yes, Answer::No,
                                 Answer::Retry};
    for (Answer a : all) {
        if (text.CmpNoCase(AnswerName(a)) == 0) {
            *answer = a;
            return true;
        }
    }
    return false;
}

// Takes the next scripted answer, in-process ones first; false when there is none.
bool NextScripted(Answer* answer) {
    std::lock_guard<std::mutex> guard(g_lock);
    wxString list = EnvText("WINHOST_ANSWERS");
    if (list != g_envParsed) {
        // A new list (tests change it within one process) starts from its first answer.
        g_envParsed = list;
        g_envScript.clear();
        list.Replace(";", ",");
        for (wxString item : wxSplit(list, ',', 0)) {
            item.Trim(true).Trim(false);
            Answer a;
            if (item.empty()) continue;
            if (ParseAnswer(item, &a))
                g_envScript.push_back(a);
            else
                WarnBadEnv("WINHOST_ANSWERS", list, "answers among ok, cancel, yes, no, retry");
        }
    }
    std::deque<Answer>& queue = g_script.empty() ? g_envScript : g_script;
    if (queue.empty()) return false;
    *answer = queue.front();
    queue.pop_front();
    return true;
}

bool IsRetryCancel(long style) { return (style & kRetryCancelStyle) != 0; }

bool Offers(long style, Answer answer) {
    if (IsRetryCancel(style)) return answer == Answer::Retry || answer == Answer::Cancel;
    bool yesNo = (style & wxYES_NO) != 0;
    switch (answer) {
        case Answer::Yes:
        case Answer::No:
            return yesNo;
        case Answer::Ok:
            return !yesNo;
        case Answer::Cancel:
            return (style & wxCANCEL) != 0;
        case Answer::Retry:
            return false;
    }
    return false;
}

Answer SafeAnswer(long style) {
    if (IsRetryCancel(style)) return Answer::Cancel;
    if ((style & wxCANCEL) && (style & wxCANCEL_DEFAULT)) return Answer::Cancel;
    if (style & wxYES_NO) return (style & wxNO_DEFAULT) ? Answer::No : Answer::Yes;
    return Answer::Ok;
}

bool CanShowWindow() { return HasDisplay() && wxTheApp && wxTheApp->IsGUI(); }

void WriteToStderr(const wxString& message, const wxString& caption, Answer answer,
                   const char* why) {
    wxString text = caption.empty() ? message : "[" + caption + "] " + message;
    std::fprintf(stderr, "%s\n  -> %s (%s)\n", static_cast<const char*>(text.utf8_str()),
                 AnswerName(answer), why);
    std::fflush(stderr);
}

Answer Show(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
    ShownMessage shown{message, caption, style, SafeAnswer(style), false};
    Answer scripted;
    if (NextScripted(&scripted)) {
        shown.scripted = true;
        if (Offers(style, scripted)) {
            shown.answer = scripted;
        } else {
            std::fprintf(stderr, "warning: scripted answer %s doesn't fit this box\n",
                         AnswerName(scripted));
        }
        WriteToStderr(message, caption, shown.answer, "scripted");
    } else if (CanShowWindow()) {
        if (!IsRetryCancel(style) && !(style & wxICON_NONE) && !(style & wxICON_MASK))
            style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;
        BoxDialog dialog(parent, message, caption, style);
        if (g_watcher) {
            const BoxWatcher watcher = g_watcher;
            dialog.CallAfter([&dialog, watcher] { watcher(dialog); });
        }
        shown.answer = BoxDialog::AnswerOf(dialog.ShowModal());
        // A Yes/No box closed without an answer is a No; any other closed box its Cancel.
        if (!Offers(style, shown.answer))
            shown.answer = (style & wxYES_NO) ? Answer::No : Answer::Ok;
    } else {
        WriteToStderr(message, caption, shown.answer, "no display");
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_shown.push_back(shown);
    return shown.answer;
}

}  // namespace

const char* AnswerName(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return "ok";
        case Answer::Cancel:
            return "cancel";
        case Answer::Yes:
            return "yes";
        case Answer::No:
            return "no";
        case Answer::Retry:
            return "retry";
    }
    return "?";
}

int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
    style &= ~kRetryCancelStyle;
    switch (Show(message, caption, style, parent)) {
        case Answer::Yes:
            return wxYES;
        case Answer::No:
            return wxNO;
        case Answer::Cancel:
            return wxCANCEL;
        default:
            return wxOK;
    }
}

bool RetryCancelBox(const wxString& message, const wxString& caption, wxWindow* parent) {
    return Show(message, caption, kRetryCancelStyle | wxICON_ERROR, parent) == Answer::Retry;
}

void SetBoxLayoutDirection(bool rightToLeft) { g_rightToLeft = rightToLeft; }

void SetBoxWatcher(BoxWatcher watcher) { g_watcher = std::move(watcher); }

bool AnswerBox(wxDialog& dialog, Answer answer) {
    if (!dialog.FindWindow(ButtonId(answer))) return false;
    dialog.EndModal(ButtonId(answer));
    return true;
}

void PushScriptedAnswers(std::initializer_list<Answer> answers) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_script.insert(g_script.end(), answers.begin(), answers.end());
}

void ClearScriptedAnswers() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_script.clear();
}

std::vector<ShownMessage> ShownMessages() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_shown;
}

void ClearShownMessages() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_shown.clear();
}

}  // namespace winhost
