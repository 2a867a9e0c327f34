// What a message box or a page shows, as GTK lays it out: whether each text has the height its
// lines need, where its lines stand, and the boxes the program opened for real on the display.
#pragma once

#include <ctype.h>
#include <dlfcn.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/language.h"
#include "platform/msgbox.h"
#include "platform/textwrap.h"
#include "tests/common/testenv.h"
#include "tests/common/testproc.h"
#include "wizard_fixture.h"

namespace wizardtest {

// The height GTK needs to show a label whole at the given width (its height for that width).
inline int NeededHeight(wxWindow* window, int width) {
    using HeightForWidth = void (*)(void*, int, int*, int*);
    static const auto heightForWidth = reinterpret_cast<HeightForWidth>(
        dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height_for_width"));
    int minimum = 0, natural = 0;
    if (heightForWidth) heightForWidth(window->GetHandle(), width, &minimum, &natural);
    return minimum;
}

// Where the lines of a label stand, as GTK lays them out: for each line with text, its left and
// right edge in pixels from the left of the label's text, and the width of the whole text.
struct LineEdges {
    std::vector<std::pair<int, int>> lines;
    int width = 0;
};

inline LineEdges EdgesOfLines(wxWindow* label) {
    struct Rect {
        int x, y, width, height;
    };
    // The start of Pango's PangoLayoutLine.
    struct Line {
        void* layout;
        int start;
        int length;
    };
    using GetLayout = void* (*)(void*);
    using GetIter = void* (*)(void*);
    using Extents = void (*)(void*, Rect*, Rect*);
    using NextLine = int (*)(void*);
    using GetLine = Line* (*)(void*);
    using FreeIter = void (*)(void*);
    static const auto getLayout =
        reinterpret_cast<GetLayout>(dlsym(RTLD_DEFAULT, "gtk_label_get_layout"));
    static const auto getIter =
        reinterpret_cast<GetIter>(dlsym(RTLD_DEFAULT, "pango_layout_get_iter"));
    static const auto layoutExtents =
        reinterpret_cast<Extents>(dlsym(RTLD_DEFAULT, "pango_layout_get_pixel_extents"));
    static const auto lineExtents =
        reinterpret_cast<Extents>(dlsym(RTLD_DEFAULT, "pango_layout_iter_get_line_extents"));
    static const auto nextLine =
        reinterpret_cast<NextLine>(dlsym(RTLD_DEFAULT, "pango_layout_iter_next_line"));
    static const auto getLine =
        reinterpret_cast<GetLine>(dlsym(RTLD_DEFAULT, "pango_layout_iter_get_line_readonly"));
    static const auto freeIter =
        reinterpret_cast<FreeIter>(dlsym(RTLD_DEFAULT, "pango_layout_iter_free"));
    LineEdges edges;
    if (!getLayout || !getIter || !layoutExtents || !lineExtents || !nextLine || !getLine ||
        !freeIter)
        return edges;
    void* layout = getLayout(label->GetHandle());
    if (!layout) return edges;
    Rect ink{}, logical{};
    layoutExtents(layout, &ink, &logical);
    edges.width = logical.width;
    void* iter = getIter(layout);
    do {
        lineExtents(iter, &ink, &logical);
        if (getLine(iter)->length > 0 && logical.width > 0)
            edges.lines.push_back({logical.x / 1024, (logical.x + logical.width) / 1024});
    } while (nextLine(iter));
    freeIter(iter);
    return edges;
}

// What a box showed: every text of its windows, its buttons' labels, its size and direction, and
// whether every line of its texts stands at the left edge, or at the right.
struct BoxLook {
    wxString caption;
    wxString texts;
    std::vector<wxString> buttons;
    wxSize size;
    bool rightToLeft = false;
    bool linesFlushLeft = true;
    bool linesFlushRight = true;
    // The texts that don't scroll, and the place on the screen that they and the buttons take.
    wxString fixedTexts;
    wxRect fixedPlace;
    bool scrolls = false;
    // Whether a list that scrolls shows its scroll bar beside it, in room of its own, not one
    // that the toolkit lays over the text only while the pointer is there.
    bool scrollBarShown = false;
    // Whether every text has the height its lines need (in a list that scrolls, the list's).
    bool textsWhole = true;
    // The places on the screen of the box, of its texts (a list that scrolls as its window) and
    // of its buttons.
    wxRect place;
    wxRect textsPlace;
    wxRect buttonsPlace;
};

inline void Enclose(wxRect& place, const wxRect& more) {
    place = place.IsEmpty() ? more : place.Union(more);
}

// Whether the scrolled window shows its vertical scroll bar in room of its own.
inline bool ShowsScrollBar(wxWindow* scroller) {
    using Get = void* (*)(void*);
    using Flag = int (*)(void*);
    using Width = int (*)(void*);
    static const auto vbar =
        reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_vscrollbar"));
    static const auto overlay =
        reinterpret_cast<Flag>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_overlay_scrolling"));
    static const auto child = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    static const auto drawable =
        reinterpret_cast<Flag>(dlsym(RTLD_DEFAULT, "gtk_widget_is_drawable"));
    static const auto width =
        reinterpret_cast<Width>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    if (!vbar || !overlay || !child || !drawable || !width) return false;
    void* window = scroller->GetHandle();
    void* bar = vbar(window);
    void* view = child(window);
    if (!bar || !view || overlay(window) || !drawable(bar)) return false;
    // Beside the text, not over it.
    return width(bar) > 0 && width(view) + width(bar) <= width(window);
}

inline void Collect(wxWindow* window, BoxLook& look, bool inScroller = false) {
    for (wxWindow* child : window->GetChildren()) {
        if (!inScroller && (dynamic_cast<wxButton*>(child) || dynamic_cast<wxStaticText*>(child)))
            Enclose(look.fixedPlace, child->GetScreenRect());
        if (!inScroller &&
            (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxScrolledWindow*>(child)))
            Enclose(look.textsPlace, child->GetScreenRect());
        if (dynamic_cast<wxScrolledWindow*>(child)) {
            look.scrolls = true;
            look.scrollBarShown = ShowsScrollBar(child);
        }
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            look.buttons.push_back(button->GetLabelText());
            Enclose(look.buttonsPlace, child->GetScreenRect());
        } else if (!child->GetLabel().empty()) {
            look.texts += child->GetLabel() + "\n";
            if (!inScroller) look.fixedTexts += child->GetLabel() + "\n";
            if (child->GetSize().GetHeight() < NeededHeight(child, child->GetSize().GetWidth()))
                look.textsWhole = false;
            if (dynamic_cast<wxStaticText*>(child)) {
                const LineEdges edges = EdgesOfLines(child);
                EXPECT_FALSE(edges.lines.empty()) << child->GetLabel();
                for (const auto& [left, right] : edges.lines) {
                    if (left > 1) look.linesFlushLeft = false;
                    if (right < edges.width - 1) look.linesFlushRight = false;
                }
            }
        }
        Collect(child, look, inScroller || dynamic_cast<wxScrolledWindow*>(child));
    }
}

// A text as the box shows it without what the wrapping adds or takes (line breaks, blanks at the
// ends of lines, direction marks), for finding a sentence in it.
inline wxString Unwrapped(const wxString& text) {
    wxString out;
    for (wxUniChar c : text)
        if (c != '\n' && c != ' ' && c != 0x200F && c != 0x2066 && c != 0x2069) out += c;
    return out;
}

// Whether the text holds the word as a word: not as a part of a longer one (the library's "No" is
// not in "Nothing", nor in a folder's name made of other letters).
inline bool HoldsWord(const wxString& text, const wxString& word) {
    const auto letter = [](wxUniChar c) {
        return c.IsAscii() && (isalnum(static_cast<unsigned char>(c.GetValue())) || c == '_');
    };
    for (size_t at = text.find(word); at != wxString::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.length();
        if ((at == 0 || !letter(text[at - 1])) && (end == text.length() || !letter(text[end])))
            return true;
    }
    return false;
}

// A box that can be read to the end on the screen: inside it, every text with the height its
// lines need, each of the sentences whole in the part that doesn't scroll, the texts above the
// buttons, its lines read from the edge the interface language is read from.
inline void ExpectReadable(const BoxLook& look, const std::vector<wxString>& sentences,
                           const std::string& what) {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_TRUE(screen.Contains(look.place))
        << what << ": " << look.place.GetSize().x << "x" << look.place.GetSize().y;
    EXPECT_TRUE(look.textsWhole) << what << ": " << look.texts;
    // (A run of more than 120 characters without a blank is shown shortened in its middle.)
    for (const wxString& sentence : sentences)
        EXPECT_NE(
            Unwrapped(look.fixedTexts).Find(Unwrapped(winhost::ShortenLongRuns(sentence, 120))),
            wxNOT_FOUND)
            << what << ": " << sentence << "\nshown: " << look.fixedTexts;
    EXPECT_FALSE(look.buttons.empty()) << what;
    // (Up and down only: wxWidgets tells the places of a right-to-left window's children
    // mirrored.)
    EXPECT_LT(look.textsPlace.GetBottom(), look.buttonsPlace.GetTop()) << what;
    EXPECT_GE(look.buttonsPlace.GetTop(), screen.GetTop()) << what;
    EXPECT_LE(look.buttonsPlace.GetBottom(), screen.GetBottom()) << what;
    EXPECT_EQ(look.rightToLeft, IsUiRightToLeft()) << what;
    if (IsUiRightToLeft())
        EXPECT_TRUE(look.linesFlushRight) << what << ": " << look.texts;
    else
        EXPECT_TRUE(look.linesFlushLeft) << what << ": " << look.texts;
    // What the user is told to type reads as it is typed: in a right-to-left box a switch or a
    // setting stands in a left-to-right isolate (its dashes would otherwise follow its name).
    if (IsUiRightToLeft()) {
        for (const wxString& typed : {wxString("--"), wxString("WINHOST_ROOT=")}) {
            for (int at = look.texts.Find(typed); at != wxNOT_FOUND;) {
                EXPECT_TRUE(at > 0 && look.texts[at - 1] == 0x2066)
                    << what << ": " << typed << " in " << look.texts;
                const int next = look.texts.Mid(at + typed.length()).Find(typed);
                at = next == wxNOT_FOUND ? wxNOT_FOUND : at + int(typed.length()) + next;
            }
        }
    }
}

// While it lives, the host's boxes open real windows on the display; each is looked at, pictured
// when SETUP_BOX_SHOTS names a folder (for people to look at), and answered.
class RealBoxes {
public:
    explicit RealBoxes(std::string shotName)
        : display_("DISPLAY", g_display), name(std::move(shotName)) {
        winhost::SetBoxWatcher([this](wxDialog& dialog) {
            // Until the box is on the screen and has been laid out there (at most 10 turns).
            for (int i = 0; i < 10 && (i < 3 || !dialog.IsShownOnScreen()); ++i) {
                wxYield();
                wxMilliSleep(10);
            }
            BoxLook look;
            look.caption = dialog.GetTitle();
            look.size = dialog.GetSize();
            look.rightToLeft = dialog.GetLayoutDirection() == wxLayout_RightToLeft;
            look.place = dialog.GetScreenRect();
            Collect(&dialog, look);
            looks.push_back(look);
            if (const char* folder = getenv("SETUP_BOX_SHOTS")) {
                const wxString file = wxString::Format("%s/%s-%02d.png", folder, name, ++shots);
                testproc::Run({"import", "-window", "root", file.utf8_string()});
            }
            // Its first button: Retry, Yes or OK.
            if (!winhost::AnswerBox(dialog, winhost::Answer::Retry) &&
                !winhost::AnswerBox(dialog, winhost::Answer::No))
                winhost::AnswerBox(dialog, winhost::Answer::Ok);
        });
    }
    ~RealBoxes() { winhost::SetBoxWatcher(nullptr); }
    std::vector<BoxLook> looks;

private:
    testenv::ScopedEnv display_;
    std::string name;
    int shots = 0;
};

}  // namespace wizardtest
