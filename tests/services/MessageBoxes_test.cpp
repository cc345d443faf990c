/*
 * Checks the message helpers with a scripted presenter that supplies answers and records what was
 * shown, and without one, where the text goes to the error stream and questions get a fixed
 * answer.
 */
#include "services/MessageBoxes.h"

#include "support/ScriptedPresenter.h"

#include <gtest/gtest.h>

using os::MessageAnswer;
using os::MessageKind;

TEST(MessageBoxes, GoThroughTheInstalledPresenter)
{
    testsupport::ScriptedPresenter presenter;
    // Queued answers are used in call order by the three questions; the two error boxes need none.
    presenter.answer(MessageAnswer::No);
    presenter.answer(MessageAnswer::Yes);
    presenter.answer(MessageAnswer::Cancel);

    EXPECT_FALSE(askYesNo("Initialize", "Initialize the whole Matrix ?"));
    EXPECT_TRUE(askYesNoString("Clear ECS", "Do you want to clear all Controller Assigments ?"));
    EXPECT_EQ(messageBox("Save", "Save changes ?", true, true), MessageAnswer::Cancel);
    showError("Error", "Could not load");
    showErrorString("Error", "Could not save");

    ASSERT_EQ(presenter.shown.size(), 5u);
    EXPECT_EQ(presenter.shown[0].caption, "Initialize");
    EXPECT_EQ(presenter.shown[0].text, "Initialize the whole Matrix ?");
    EXPECT_EQ(presenter.shown[0].kind, MessageKind::YesNo);
    EXPECT_EQ(presenter.shown[2].kind, MessageKind::YesNoCancel);
    EXPECT_EQ(presenter.shown[3].kind, MessageKind::Error);
    EXPECT_EQ(presenter.shown[4].text, "Could not save");
}

TEST(MessageBoxes, HeadlessWritesToStderrAndAnswersSafely)
{
    testing::internal::CaptureStderr();
    // With nobody to ask, the answers are the ones that agree to nothing: No here, Cancel where
    // that is offered.
    const bool yes = askYesNo("Initialize", "Initialize the whole Arpeggiator ?");
    const MessageAnswer withCancel = messageBox("Q", "Go on ?", true, true);
    // A null text must print as empty, leaving just the caption, the colon and the line end.
    showError("Oops", nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(yes);
    EXPECT_EQ(withCancel, MessageAnswer::Cancel);
    EXPECT_NE(err.find("Initialize: Initialize the whole Arpeggiator ?\n"), std::string::npos);
    EXPECT_NE(err.find("Oops: \n"), std::string::npos);
}
