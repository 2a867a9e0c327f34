#include "platform/msgbox.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/hostenv.h"

namespace winhost {

namespace {

std::mutex g_lock;
std::deque<Answer> g_script;
std::vector<ShownMessage> g_shown;
wxString g_envParsed;  // the WINHOST_ANSWERS text the queue below was made from
std::deque<Answer> g_envScript;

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
        if (IsRetryCancel(style)) {
            wxMessageDialog dialog(parent, message, caption, wxYES_NO | wxICON_ERROR | wxCENTRE);
            // Retry has no stock label; its text goes through the program's translations.
            dialog.SetYesNoLabels(wxGetTranslation("&Retry"), wxGetTranslation("Cancel"));
            shown.answer = dialog.ShowModal() == wxID_YES ? Answer::Retry : Answer::Cancel;
        } else {
            // As wxMessageBox, with the buttons named through wxGetTranslation, so that they are
            // in the interface language (GTK would otherwise name its stock buttons itself).
            if (!(style & wxICON_NONE) && !(style & wxICON_MASK))
                style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;
            wxMessageDialog dialog(parent, message, caption, style);
            dialog.SetYesNoCancelLabels(wxGetTranslation("Yes"), wxGetTranslation("No"),
                                        wxGetTranslation("Cancel"));
            dialog.SetOKCancelLabels(wxGetTranslation("OK"), wxGetTranslation("Cancel"));
            switch (dialog.ShowModal()) {
                case wxID_YES:
                    shown.answer = Answer::Yes;
                    break;
                case wxID_NO:
                    shown.answer = Answer::No;
                    break;
                case wxID_CANCEL:
                    shown.answer = Answer::Cancel;
                    break;
                default:
                    shown.answer = Answer::Ok;
                    break;
            }
        }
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
