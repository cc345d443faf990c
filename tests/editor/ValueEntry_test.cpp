/*
 * Checks the conversion between a value and its text in two notations, a plain decimal and units
 * of 1/48 with hundredths after a colon, and then the modal box built on it. The box returns
 * control at once and delivers its answer later through a callback, which the rig collects in a
 * list. Keys and clicks go through the offscreen screen, so the answer takes the same path as one
 * given by a user. Only one box can be open in a frame, so each must be closed before the next is
 * opened.
 */
#include "editor/ValueEntry.h"

#include "ControlRig.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/ModalBoxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace VSTGUI;
using namespace valueentry;

namespace
{

// A printable key carries a character and no virtual code; virt() below builds the reverse, for
// keys such as Escape.
VstKeyCode typed(char c)
{
    return VstKeyCode{c, 0, 0};
}
VstKeyCode virt(int v)
{
    return VstKeyCode{0, static_cast<unsigned char>(v), 0};
}
CPoint centre(const CRect& r)
{
    return CPoint(r.left + r.width() / 2, r.top + r.height() / 2);
}

struct BoxRig : controlrig::Rig
{
    std::vector<float> answers;
    // Returns null if the dialog was refused, as when a box is already open. The callback keeps a
    // pointer to this rig, so the rig has to stay in place while the box is open.
    CTextEntryBox* open(float value, bool wholeHundredths)
    {
        if (!showValueDialog(*frame, value, wholeHundredths,
                             [this](float v) { answers.push_back(v); }))
            return nullptr;
        return dynamic_cast<CTextEntryBox*>(frame->getModalView());
    }
    void type(const std::string& s)
    {
        for (char c : s)
            screen.keyDown(typed(c));
    }
    void click(const CPoint& p)
    {
        screen.press(int(p.x), int(p.y));
        screen.release(int(p.x), int(p.y));
    }
    // Opens, replaces the text and presses SET; the answer.
    std::optional<float> enter(const std::string& text, bool wholeHundredths)
    {
        CTextEntryBox* box = open(0.0f, wholeHundredths);
        if (!box) return std::nullopt;
        // No clearing is needed first, because what is typed replaces the text shown at opening.
        type(text);
        const size_t before = answers.size();
        click(centre(box->getButtonRect(0)));
        // SET must add exactly one answer; none or several count as a failure.
        if (answers.size() != before + 1) return std::nullopt;
        return answers.back();
    }
};

} // namespace

TEST(ValueEntry, FormatsBothNotationsAndKeepsTheSignBelowOneUnit)
{
    // In the second notation 0.5 * 48 is 24, hence "24:00", and -0.03125 * 48 is -1.5, hence
    // "-1:50". Below one unit the whole part is 0, so the sign has to be written separately. For
    // 12.996 the hundredths round to 100 and are not carried into the units.
    struct Case
    {
        float value;
        bool wh;
        const char* text;
    } cases[] = {
        {0.5f, false, "0.5000"},
        {0.5f, true, "24:00"},
        {-0.03125f, true, "-1:50"},
        {-0.5f / 48.0f, true, "-0:50"},
        {12.996f / 48.0f, true, "12:100"},
        {0.0f, true, "0:00"},
        {1.0f, true, "48:00"},
        {-1.0f, false, "-1.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.wh), c.text) << c.value;
}

TEST(ValueEntry, ParsesNumbersAndRefusesWhatIsNoFiniteNumber)
{
    // "12:50" is 12.5 / 48, and missing hundredths count as 0. Text that is no number, infinities
    // and numbers too large for a float all give 0.
    struct Case
    {
        const char* text;
        bool wh;
        float value;
    } cases[] = {
        {"0.25", false, 0.25f},
        {"abc", false, 0.0f},
        {"12:50", true, 0.2604167f},
        {"12", true, 0.25f},
        {"-1:50", true, -0.03125f},
        {"abc", true, 0.0f},
        {"inf", false, 0.0f},
        {"nan", false, 0.0f},
        {"1e99", false, 0.0f},
        {"inf", true, 0.0f},
        {"1e99:5", true, 0.0f},
        {"-inf", true, 0.0f},
        {"12:", true, 0.25f},
        {"0:50", true, 0.5f / 48.0f},
        // 25 characters, of which the first 19 are read: "1234567890123456789".
        {"1234567890123456789012345", false, 1234567890123456789.0f},
    };
    // The relative part of the tolerance is for the long number, where neighbouring floats lie
    // about 1.4e11 apart; the fixed part covers expected zeros.
    for (const Case& c : cases)
        EXPECT_NEAR(parseValue(c.text, c.wh), c.value, std::fabs(c.value) * 1e-6f + 1e-7f)
            << c.text;
}

TEST(ValueEntry, SetOnTheShownTextGivesTheValueBack)
{
    // The first value passes through "-0:50", so the parser must take the sign from the text, as a
    // whole part of 0 has none.
    for (float v : {-0.5f / 48.0f, -0.03125f, 0.5f, -0.75f, 0.2604167f})
        EXPECT_NEAR(parseValue(formatValue(v, true), true), v, 1e-6f) << v;
    // Read back, "12:100" is 12 + 100 / 100 = 13 units, slightly more than the 12.996 that was
    // formatted.
    EXPECT_NEAR(parseValue(formatValue(12.996f / 48.0f, true), true), 13.0f / 48.0f, 1e-6f)
        << "\"12:100\" is kept as formatted and reads as 13 units";
}

TEST(ValueEntry, BoxOpensAtOnceAndAnswersThroughItsCompletion)
{
    BoxRig rig;
    CTextEntryBox* box = rig.open(0.5f, true);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->getEditLine()->getText(), "24:00");
    EXPECT_TRUE(rig.answers.empty()) << "opening returns before any answer";
    // The refusal is reported by the return value, and the box already open stays.
    EXPECT_FALSE(showValueDialog(*rig.frame, 0.1f, false, [](float) {})) << "one box at a time";

    rig.type("3:00");
    rig.screen.keyDown(virt(VKEY_ESCAPE));
    EXPECT_EQ(rig.frame->getModalView(), box) << "Escape does nothing";
    // "3:00" has been typed by now, but closing drops it and answers with the opening value.
    rig.click(centre(box->getCloseBoxRect()));
    ASSERT_EQ(rig.answers.size(), 1u);
    EXPECT_FLOAT_EQ(rig.answers[0], 0.5f) << "the close box gives back the value passed in";

    // Each of these calls can open its box only because SET closed the one before.
    EXPECT_NEAR(*rig.enter("0.25", false), 0.25f, 1e-7f);
    EXPECT_NEAR(*rig.enter("12:50", true), 0.2604167f, 1e-6f);
    // Unreadable text does not keep the box open; it is answered with 0.
    EXPECT_FLOAT_EQ(*rig.enter("abc", true), 0.0f);
    EXPECT_FLOAT_EQ(*rig.enter("1234567890123456789012345", false), 1234567890123456789.0f)
        << "25 typed characters are read as 19";

    // Closing the window while the box is open answers nothing.
    const size_t count = rig.answers.size();
    ASSERT_NE(rig.open(0.5f, false), nullptr);
    rig.type("7");
    // Takes the open box down with the frame's other views, and its callback must not run.
    rig.frame->removeAll(true);
    EXPECT_EQ(rig.answers.size(), count);
}
