// The one seam for message boxes and questions.
//
// - Scripted answers (tests: PushScriptedAnswers in-process, WINHOST_ANSWERS for a whole process)
//   are used first, in order; the box then goes to standard error, no window is shown.
// - With a display and a GUI application object the box is the program's own dialog: an icon, the
//   message wrapped to at most 60 average characters (long runs such as paths broken at their
//   separators, and a run of more than 120 characters shortened in the middle), so that the box
//   fits any screen 1024 pixels wide; a text higher than the screen leaves room for scrolls, all
//   but its last paragraph, so that the closing sentence and the buttons stay in sight; buttons
//   named through wxGetTranslation ("OK", "Cancel",
//   "Yes", "No", "Retry"), so they are in the interface language; laid out right to left when
//   SetBoxLayoutDirection says so, every line then read from the right edge (also one that starts
//   with a path), whatever the toolkit's default direction is when the box is made.
// - Without a display the text goes to standard error and the box takes its safe answer at once,
//   so an unattended run never waits: the box's default button (Yes for a Yes/No question unless
//   wxNO_DEFAULT, OK for OK/Cancel unless wxCANCEL_DEFAULT), and Cancel for the Retry/Cancel box.
// Every box shown is recorded (ShownMessages) for tests.
#pragma once

#include <wx/defs.h>
#include <wx/string.h>

#include <functional>
#include <initializer_list>
#include <vector>

class wxDialog;
class wxWindow;

namespace winhost {

enum class Answer { Ok, Cancel, Yes, No, Retry };

// Whether a display server is there: WAYLAND_DISPLAY names a compositor that accepts a
// connection, or DISPLAY an X server that lets this program in (platform/display.cpp). A
// variable that names a server that isn't there counts as no display: no window can be shown.
bool HasDisplay();

// The direction the toolkit gives the parts it builds a window from (a check box's label, a radio
// button's circle), which the windows' own direction doesn't reach: right to left, or left to
// right (platform/display.cpp). Nothing happens when the toolkit isn't loaded.
void SetToolkitDirection(bool rightToLeft);

// Whether a key that presses a window's default or focused button (Enter, the keypad's Enter, the
// space bar) is held down now, as the X server tells it; false where that can't be told (no
// toolkit display, or one that isn't X11) (platform/display.cpp).
bool IsButtonKeyHeld();

// Shaped after wxMessageBox: `style` takes wxOK, wxCANCEL, wxYES_NO, wxNO_DEFAULT,
// wxCANCEL_DEFAULT, wxICON_* and wxCENTRE; answers wxOK, wxCANCEL, wxYES or wxNO.
int MessageBox(const wxString& message, const wxString& caption, long style = wxOK | wxCENTRE,
               wxWindow* parent = nullptr);

// The task-modal Retry/Cancel box with an error icon; true when the answer is Retry. Closing the
// box is Cancel.
bool RetryCancelBox(const wxString& message, const wxString& caption, wxWindow* parent = nullptr);

// The direction boxes are laid out in: right to left for the interface languages written that way.
void SetBoxLayoutDirection(bool rightToLeft);

// Called with every box dialog once it is shown (tests look at it and answer it with AnswerBox);
// an empty function removes the watcher.
using BoxWatcher = std::function<void(wxDialog&)>;
void SetBoxWatcher(BoxWatcher watcher);
// Ends a box dialog with the answer, as a click on its button does (false: it has no such button).
bool AnswerBox(wxDialog& dialog, Answer answer);

// Answers for the next boxes of this process, taken before those of WINHOST_ANSWERS.
void PushScriptedAnswers(std::initializer_list<Answer> answers);
void ClearScriptedAnswers();

struct ShownMessage {
    wxString message;
    wxString caption;
    long style = 0;  // the wx style; Retry/Cancel boxes carry kRetryCancelStyle
    Answer answer = Answer::Ok;
    bool scripted = false;
};
constexpr long kRetryCancelStyle = 0x40000000L;

std::vector<ShownMessage> ShownMessages();
void ClearShownMessages();

// The text an answer has in WINHOST_ANSWERS and on standard error ("ok", "cancel", "yes", "no",
// "retry").
const char* AnswerName(Answer answer);

}  // namespace winhost
