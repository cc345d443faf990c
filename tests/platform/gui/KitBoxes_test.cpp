// Text fields and the boxes drawn inside the window: in-place editing and its
// commit, the text-entry box and message box that answer through a
// completion, and the one box that waits, answered by queued events on the
// kit's virtual clock.
#include "KitProbe.h"

#include "platform/gui/CControlListener.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CVSTGUITimer.h"
#include "platform/gui/KitClock.h"
#include "platform/gui/ModalBoxes.h"
#include "platform/gui/OffscreenBackend.h"
#include "platform/gui/VSTGUIEditorInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <optional>

using namespace VSTGUI;
using kitprobe::ProbeView;
using os::MessageAnswer;
using os::MessageKind;

namespace
{

// VstKeyCode takes character, virtual key and modifier in that order. This helper fills the first
// and virt() the second, so each key the tests send is either a character or a virtual key,
// without modifiers.
VstKeyCode typed(char c)
{
    return VstKeyCode{c, 0, 0};
}
// The cast is needed because the field is an unsigned char and a braced initialiser refuses a
// narrowing int.
VstKeyCode virt(int v)
{
    return VstKeyCode{0, static_cast<unsigned char>(v), 0};
}
CPoint centre(const CRect& r)
{
    return CPoint(r.left + r.width() / 2, r.top + r.height() / 2);
}

// The one time value behind both hooks: virtualClock reads it, and virtualSleep or a test loop
// moves it on. Window sets it back to 5000, so no test depends on the time an earlier one reached.
uint32_t virtualNow = 0;
uint32_t virtualClock()
{
    return virtualNow;
}
// Returns at once and only moves the clock, so a waiting box passes through its delays without
// real time going by, and queued events fall due at exact times.
void virtualSleep(uint32_t ms)
{
    virtualNow += ms;
}

class TextListener : public CControlListener
{
public:
    // The cast holds because the listener is handed to a CTextEdit and to no other kind of
    // control. Copying the text into a string keeps each commit as it was, whatever is typed
    // later.
    void valueChanged(CControl* control) override
    {
        texts.push_back(static_cast<CTextEdit*>(control)->getText());
    }
    std::vector<std::string> texts;
};

// Keys no view used end up here, so the test sees which keys the field took.
class KeyEditor : public VSTGUIEditorInterface
{
public:
    // Takes both directions of a key but records only the press, so one keystroke gives one entry.
    // A virtual key that got this far would show up as character 0.
    bool onWindowKey(VstKeyCode& key, bool down) override
    {
        if (down) keys.push_back(key.character);
        return true;
    }
    std::vector<int> keys;
};

// Member order matters here: the frame is built with the address of editor, and the back end with
// the frame, so each must be declared after what it uses.
struct Window
{
    KeyEditor editor;
    CFrame* frame = new CFrame(CRect(0, 0, 320, 200), nullptr, &editor);
    std::unique_ptr<gui::OffscreenBackend> screen = std::make_unique<gui::OffscreenBackend>(*frame);
    // Fills the whole window beneath any box, so a click that slipped past a modal box would be
    // recorded in its events. The frame takes over the reference in addView.
    ProbeView* under = new ProbeView(CRect(0, 0, 320, 200), CColor{0, 60, 0, 255});

    Window()
    {
        virtualNow = 5000;
        gui::useClockForTests(virtualClock);
        gui::useSleepForTests(virtualSleep);
        frame->addView(under);
    }
    ~Window()
    {
        // The back end was built on the frame, so it goes first. The frame is null when a test has
        // already closed the window itself.
        screen.reset();
        if (frame) frame->forget();
        // The hooks belong to the kit and not to this window. Left in place, they would make later
        // tests run on a clock that stands still.
        gui::useClockForTests(nullptr);
        gui::useSleepForTests(nullptr);
    }
    void click(CPoint p)
    {
        screen->press(int(p.x), int(p.y));
        screen->release(int(p.x), int(p.y));
    }
    void type(const std::string& s)
    {
        for (char c : s)
            screen->keyDown(typed(c));
    }
};

TEST(KitBoxes, TextFieldEditsInPlaceAndCommitsByEnterOrLossOfFocus)
{
    Window w;
    TextListener listener;
    auto* field = new CTextEdit(CRect(10, 10, 110, 30), &listener, 3, "abc");
    w.frame->addView(field);

    w.type("q");
    EXPECT_EQ(w.editor.keys, std::vector<int>{'q'}) << "keys go to the editor until editing starts";
    w.click(CPoint(20, 20));
    ASSERT_TRUE(field->isEditing());
    w.type("d");
    // Typing "d" gave "abcd" with the caret at 4. Two steps left put it at 2, Backspace turns the
    // text into "acd", End moves to 3, and "!" gives "acd!".
    w.screen->keyDown(virt(VKEY_LEFT));
    w.screen->keyDown(virt(VKEY_LEFT));
    w.screen->keyDown(virt(VKEY_BACK)); // removes the "b"
    w.screen->keyDown(virt(VKEY_END));
    w.type("!");
    EXPECT_EQ(field->getEditedText(), "acd!");
    EXPECT_STREQ(field->getText(), "abc") << "nothing is committed while editing";
    w.screen->keyDown(virt(VKEY_RETURN));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(listener.texts, std::vector<std::string>{"acd!"});
    // Still just the "q" from before editing: the characters, the arrows, Backspace, End and
    // Return were all taken by the field.
    EXPECT_EQ(w.editor.keys, std::vector<int>{'q'});

    // A press elsewhere takes the focus and commits; Escape drops the edit.
    w.click(CPoint(20, 20));
    w.type("x");
    w.click(CPoint(200, 150));
    EXPECT_FALSE(field->isEditing());
    EXPECT_STREQ(field->getText(), "acd!x");
    w.click(CPoint(20, 20));
    w.type("y");
    w.screen->keyDown(virt(VKEY_ESCAPE));
    EXPECT_STREQ(field->getText(), "acd!x");
    // The two commits are "acd!" by Return and "acd!x" by loss of focus. The edit dropped with
    // Escape told the listener nothing.
    EXPECT_EQ(listener.texts.size(), 2u);

    // At most 319 bytes, never cut inside a character; typing stops there.
    field->setText(std::string(400, 'a').c_str());
    EXPECT_EQ(std::strlen(field->getText()), CTextEdit::kMaxLength);
    // 318 letters and a two-byte character make 320 bytes, one too many. A plain cut at 319 would
    // keep the lead byte alone, so the whole character has to go and 318 bytes remain.
    const std::string umlauts = std::string(318, 'a') + "\xC3\xBC";
    field->setText(umlauts.c_str());
    EXPECT_EQ(std::string(field->getText()), std::string(318, 'a'));
    w.click(CPoint(20, 20));
    // From 318 bytes, "b" fills the last free one and "c" is refused.
    w.type("bc");
    EXPECT_EQ(field->getEditedText().size(), CTextEdit::kMaxLength);
}

TEST(KitBoxes, TextEntryBoxAnswersThroughItsCompletionAndNeverWaits)
{
    struct Result
    {
        bool set;
        std::string text;
    };
    // Declared before the window, so it outlives any box that still holds the completion writing
    // into it.
    std::vector<Result> results;
    auto record = [&](bool set, const std::string& text) { results.push_back({set, text}); };

    Window w;
    struct Ticks : CBaseObject
    {
        CMessageResult notify(CBaseObject*, const char*) override
        {
            ++count;
            return kMessageNotified;
        }
        int count = 0;
    } ticks;
    auto* timer = new CVSTGUITimer(&ticks, 10);
    timer->start();

    CTextEntryBox* box = CTextEntryBox::open(*w.frame, "Enter Value", "0.5000", "SET", record);
    ASSERT_NE(box, nullptr) << "opening returns at once";
    // The refused call must not run its completion either: the count of one result further down
    // would show it.
    EXPECT_EQ(CTextEntryBox::open(*w.frame, "again", "", "SET", record), nullptr)
        << "one modal box at a time";
    // The idle calls see the clock at 5000 to 5030. A 10 ms timer started at 5000 is due at 5010,
    // 5020 and 5030, hence three ticks.
    for (int i = 0; i <= 30; ++i, ++virtualNow)
        w.screen->idle();
    EXPECT_EQ(ticks.count, 3) << "kit timers keep firing while the box is open";

    w.click(CPoint(2, 2)); // outside the panel: nothing below gets it
    EXPECT_TRUE(w.under->events.empty());
    w.type("0.25"); // the given text was selected: typing replaces it
    w.click(centre(box->getButtonRect(0)));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].set);
    EXPECT_EQ(results[0].text, "0.25");
    // Answering takes the box off the frame, which is what lets the next open() succeed.
    EXPECT_EQ(w.frame->getModalView(), nullptr);

    box = CTextEntryBox::open(*w.frame, "Enter Value", "24:00", "SET", record);
    // End drops the initial selection, so the "1" is added to the text and does not replace it.
    w.screen->keyDown(virt(VKEY_END));
    w.type("1");
    w.screen->keyDown(virt(VKEY_ESCAPE)); // does not end the box
    w.screen->keyDown(virt(VKEY_RETURN));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].text, "24:001");

    box = CTextEntryBox::open(*w.frame, "Enter Value", "7", "SET", record);
    w.type("9");
    w.click(centre(box->getCloseBoxRect()));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[2].set) << "the close box ends it as closed";
    // A closed box reports the text it was opened with, not the "9" typed since.
    EXPECT_EQ(results[2].text, "7");

    // A rebuild that empties the window without releasing its views still
    // ends the box, silently, and lets it go.
    auto alive = std::make_shared<int>(0);
    CTextEntryBox::open(*w.frame, "Enter Value", "7", "SET",
                        [&, alive](bool set, const std::string& text) { record(set, text); });
    // The completion holds a copy of the pointer, so the use count tells whether it still exists:
    // 2 while the box keeps it, 1 once the box has let it go.
    EXPECT_EQ(alive.use_count(), 2);
    // With false the frame drops its views without releasing them, so the test must give back the
    // reference of the under view itself.
    w.frame->removeAll(false);
    w.under->forget(); // the reference the frame gave up
    w.under = nullptr;
    EXPECT_EQ(alive.use_count(), 1);
    EXPECT_EQ(w.frame->getModalView(), nullptr);
    EXPECT_EQ(results.size(), 3u);

    // Closing the window while the box is open runs no completion.
    CTextEntryBox::open(*w.frame, "Enter Value", "7", "SET", record);
    w.type("3");
    timer->forget();
    w.screen.reset();
    w.frame->forget();
    // Cleared so that the destructor of Window does not release the frame a second time; it still
    // takes the clock hooks out.
    w.frame = nullptr;
    EXPECT_EQ(results.size(), 3u);
}

TEST(KitBoxes, MessageBoxButtonsKeysAndTheWaitingQuestion)
{
    Window w;
    struct Case
    {
        MessageKind kind;
        int button;
        MessageAnswer answer;
    };
    for (const Case& c : {Case{MessageKind::Error, 0, MessageAnswer::Ok},
                          Case{MessageKind::YesNo, 0, MessageAnswer::Yes},
                          Case{MessageKind::YesNo, 1, MessageAnswer::No},
                          Case{MessageKind::YesNoCancel, 2, MessageAnswer::Cancel}})
    {
        // Starts without a value, so a completion that never ran cannot be mistaken for one of the
        // answers.
        std::optional<MessageAnswer> got;
        CMessageBox* box = CMessageBox::open(*w.frame, "Caption", "Line one\nline two", c.kind,
                                             [&](MessageAnswer a) { got = a; });
        ASSERT_NE(box, nullptr);
        // The static calculation must agree with the box on screen, because the waiting question
        // below has to aim its click before its box exists.
        EXPECT_EQ(box->getButtonRect(c.button),
                  CMessageBox::buttonRectFor(w.frame->getViewSize(), "Caption",
                                             "Line one\nline two", c.kind, c.button));
        w.click(centre(box->getButtonRect(c.button)));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.answer);
    }
    std::optional<MessageAnswer> got;
    CMessageBox::open(*w.frame, "C", "T", MessageKind::YesNoCancel,
                      [&](MessageAnswer a) { got = a; });
    // Unlike the text-entry box, which ignores Escape, this box ends on it and answers Cancel.
    w.screen->keyDown(virt(VKEY_ESCAPE));
    EXPECT_EQ(got, MessageAnswer::Cancel);
    EXPECT_TRUE(w.under->events.empty());

    // The waiting question: a click on Yes queued 100 ms ahead answers it;
    // meanwhile each 25 ms pass redrew the box and called the idle hook.
    const CRect yes = CMessageBox::buttonRectFor(w.frame->getViewSize(), "Question",
                                                 "Save the changes?", MessageKind::YesNo, 0);
    const uint32_t start = virtualNow;
    // The click must be queued beforehand, since waitForAnswer does not return until there is an
    // answer. The time given is absolute on the virtual clock.
    w.screen->queue(start + 100,
                    [&](gui::OffscreenBackend& s)
                    {
                        s.press(int(centre(yes).x), int(centre(yes).y));
                        s.release(int(centre(yes).x), int(centre(yes).y));
                    });
    std::vector<uint32_t> hookTimes;
    bool boxShown = false;
    const MessageAnswer answer =
        CMessageBox::waitForAnswer(*w.frame, "Question", "Save the changes?", MessageKind::YesNo,
                                   [&]
                                   {
                                       hookTimes.push_back(virtualNow - start);
                                       // Compares a pixel just inside the Yes button with the
                                       // green of the view below. Each pass overwrites the result,
                                       // so the last one counts.
                                       boxShown =
                                           w.screen->pixel(int(yes.left + 3), int(yes.top + 3)) !=
                                           kitprobe::argb(CColor{0, 60, 0, 255});
                                   });
    EXPECT_EQ(answer, MessageAnswer::Yes);
    // Each pass sleeps 25 ms on the virtual clock. At 100 the queued click answers the question
    // before the hook would be called a fifth time.
    EXPECT_EQ(hookTimes, (std::vector<uint32_t>{0, 25, 50, 75}));
    EXPECT_TRUE(boxShown) << "the nested pass redraws the window";
    EXPECT_EQ(w.frame->getModalView(), nullptr);
    EXPECT_TRUE(w.under->events.empty());

    // A window that goes away ends the wait with the safe answer.
    int passes = 0;
    EXPECT_EQ(CMessageBox::waitForAnswer(*w.frame, "Q", "?", MessageKind::YesNoCancel,
                                         [&]
                                         {
                                             // Taking the box off the frame from inside the hook
                                             // stands for the window's end. No event is queued, so
                                             // nothing else can finish this wait, and it must stop
                                             // without a fourth pass.
                                             if (++passes == 3) w.frame->setModalView(nullptr);
                                         }),
              MessageAnswer::Cancel);
    EXPECT_EQ(passes, 3);
}

} // namespace
