/*
 * Exercises the message box emulation. Without a display, each box takes a default answer chosen
 * from its style. Answers can be scripted in-process or read from WINHOST_ANSWERS, and in-process
 * answers are used first. Each box is recorded with its text, style, answer and whether the answer
 * was scripted.
 */
#include <gtest/gtest.h>
#include <wx/defs.h>

#include "platform/msgbox.h"
#include "tests/common/testhost.h"

namespace {

using testhost::TempHost;
using winhost::Answer;

class MessageBoxTest : public TempHost {
protected:
    // Scripted answers and the record of shown messages outlive a single test, so both are cleared
    // before each test, and the script is cleared again after it.
    void SetUp() override {
        TempHost::SetUp();
        winhost::ClearScriptedAnswers();
        winhost::ClearShownMessages();
    }
    void TearDown() override {
        winhost::ClearScriptedAnswers();
        TempHost::TearDown();
    }
};

TEST_F(MessageBoxTest, WithoutADisplayTheSafeAnswerIsTaken) {
    // TempHost unsets DISPLAY and WAYLAND_DISPLAY, so no display is found here.
    EXPECT_FALSE(winhost::HasDisplay());
    struct Case {
        long style;
        // Yes/no boxes default to yes unless wxNO_DEFAULT is set; OK/cancel boxes default to OK
        // unless wxCANCEL_DEFAULT is set.
        int expected;
    } cases[] = {
        {wxOK | wxICON_ERROR | wxCENTRE, wxOK},
        {wxYES_NO | wxICON_QUESTION | wxCENTRE, wxYES},
        {wxYES_NO | wxNO_DEFAULT, wxNO},
        {wxOK | wxCANCEL, wxOK},
        {wxOK | wxCANCEL | wxCANCEL_DEFAULT, wxCANCEL},
        {wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT, wxCANCEL},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
        EXPECT_EQ(winhost::MessageBox("text", "caption", c.style), c.expected);
    // With no display, a retry/cancel box answers cancel, which returns false, and logs the
    // caption, text and answer to stderr.
    EXPECT_FALSE(winhost::RetryCancelBox("An error occured", "Setup"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Setup] An error occured\n  -> cancel (no display)"), std::string::npos)
        << err;
    auto shown = winhost::ShownMessages();
    // The six MessageBox calls plus the RetryCancelBox make seven records, and the last one is the
    // unscripted retry/cancel box.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown.back().answer, Answer::Cancel);
    EXPECT_TRUE(shown.back().style & winhost::kRetryCancelStyle);
    EXPECT_FALSE(shown.back().scripted);
}

// A display variable counts only when a server answers there. A Wayland compositor is stood in
// for by a listening socket; no X server listens at the high display number.
TEST_F(MessageBoxTest, ADisplayIsThereOnlyWhenItsServerAnswers) {
    const std::string runtime = scratch + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const std::string socketPath = runtime + "/wayland-test";
    // With XDG_RUNTIME_DIR set to the folder holding this socket, the name "wayland-test" is found
    // there, and so is the socket's absolute path. Empty variables count as no display.
    const int listener = testhost::ListeningSocket(socketPath);
    ASSERT_GE(listener, 0);
    env.Set("XDG_RUNTIME_DIR", runtime);

    struct Case {
        const char* display;  // nullptr: unset
        const char* wayland;
        bool expected;
    } cases[] = {
        {nullptr, nullptr, false},
        {":49999", nullptr, false},
        {"", "", false},
        {nullptr, "wayland-absent", false},
        {":49999", "wayland-absent", false},
        {nullptr, "wayland-test", true},
        {":49999", "wayland-test", true},
        {nullptr, socketPath.c_str(), true},
    };
    for (const Case& c : cases) {
        if (c.display)
            env.Set("DISPLAY", c.display);
        else
            env.Unset("DISPLAY");
        if (c.wayland)
            env.Set("WAYLAND_DISPLAY", c.wayland);
        else
            env.Unset("WAYLAND_DISPLAY");
        EXPECT_EQ(winhost::HasDisplay(), c.expected)
            << (c.display ? c.display : "(unset)") << " " << (c.wayland ? c.wayland : "(unset)");
    }
    close(listener);
}

TEST_F(MessageBoxTest, ScriptedAnswersComeFirstInOrder) {
    // The answers are used in order: retry gives true, cancel gives false, and no answers the
    // yes/no box. The fourth call finds the script used up and takes the default yes.
    winhost::PushScriptedAnswers({Answer::Retry, Answer::Cancel, Answer::No});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(winhost::RetryCancelBox("m", "c"));
    EXPECT_FALSE(winhost::RetryCancelBox("m", "c"));
    EXPECT_EQ(winhost::MessageBox("Are you sure you want to abort?", "c", wxYES_NO), wxNO);
    EXPECT_EQ(winhost::MessageBox("again", "c", wxYES_NO), wxYES);  // script used up
    testing::internal::GetCapturedStderr();
    auto shown = winhost::ShownMessages();
    ASSERT_EQ(shown.size(), 4u);
    // The third box was answered from the script and keeps its message text in the record.
    EXPECT_TRUE(shown[2].scripted);
    EXPECT_EQ(shown[2].message, "Are you sure you want to abort?");
    EXPECT_FALSE(shown[3].scripted);
}

TEST_F(MessageBoxTest, AnswerThatDoesNotFitTakesTheSafeOne) {
    // Yes cannot answer a retry/cancel box, so the safe cancel is taken and a warning is logged.
    winhost::PushScriptedAnswers({Answer::Yes});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(winhost::RetryCancelBox("m", "c"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("doesn't fit"), std::string::npos);
}

TEST_F(MessageBoxTest, AnswersFromTheEnvironment) {
    // The list is comma-separated, and letter case and surrounding spaces do not matter. The
    // in-process Ok is used first, then retry, cancel and yes from the variable. The fifth box
    // finds the list used up and takes its default no.
    env.Set("WINHOST_ANSWERS", "retry, CANCEL ,yes");
    winhost::PushScriptedAnswers({Answer::Ok});
    testing::internal::CaptureStderr();
    EXPECT_EQ(winhost::MessageBox("in-process first", "c", wxOK), wxOK);
    EXPECT_TRUE(winhost::RetryCancelBox("m", "c"));
    EXPECT_FALSE(winhost::RetryCancelBox("m", "c"));
    EXPECT_EQ(winhost::MessageBox("m", "c", wxYES_NO | wxNO_DEFAULT), wxYES);
    EXPECT_EQ(winhost::MessageBox("m", "c", wxYES_NO | wxNO_DEFAULT), wxNO);
    // A new list starts from its beginning.
    env.Set("WINHOST_ANSWERS", "no");
    EXPECT_EQ(winhost::MessageBox("m", "c", wxYES_NO), wxNO);
    testing::internal::GetCapturedStderr();
}

}  // namespace
