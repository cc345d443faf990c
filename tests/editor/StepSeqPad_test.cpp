// The step pad: its cell texts, pictures and colours, and what a drag, the
// wheel, Control-click and a click on the switch make of the step text.
#include "ControlRig.h"
#include "PressSynth.h"

#include "editor/CStepSeqPad.h"
#include "platform/gui/CBitmap.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace VSTGUI;
using controlrig::opaque;
using controlrig::Rig;
using testsupport::makePng;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

// The mouse points and pixel checks below are offsets from kLeft and kTop, so x + 5 is in the left
// column, x + 25 on the switch and x + 45 in the right column.
constexpr int kLeft = 40, kTop = 30, kW = 60, kH = 30; // rows of 14, left column 20, switch 10
constexpr int kTag = 1542;
// The pictures differ in which channel is set, so one pixel tells which frame was drawn. The cases
// below expect frame 0 for a step not in use, 1 for one in use and 2 for the playing one.
const Rgba kBack[3] = {{90, 0, 0, 255}, {0, 90, 0, 255}, {0, 0, 90, 255}};
const Rgba kSwitch[2] = {{200, 0, 200, 255}, {0, 200, 200, 255}};
// The colour test expects entry 1 for a lit note cell, entry 0 for the velocity cell of a step in
// use and entry 2 for that cell when the step is not in use.
const CColor kColours[3] = {{255, 255, 0, 255}, {255, 255, 255, 255}, {120, 120, 120, 255}};

std::vector<unsigned char> stacked(const Rgba* colours, int frames, int w, int h)
{
    std::vector<Rgba> pixels;
    // Frames are appended whole, so frame 0 ends up at the top of the picture. Three frames of 60
    // x 30 make a PNG 60 wide and 90 high.
    for (int f = 0; f < frames; ++f)
        pixels.insert(pixels.end(), size_t(w * h), colours[f]);
    return makePng(w, h * frames, pixels);
}

uint32_t rgb(Rgba c)
{
    return opaque(CColor{c.r, c.g, c.b, 255});
}

// A step text from the shown values (each byte the value plus 1).
std::string stepText(int playing, int inUse, int note, int velocity, int length, int count, int on)
{
    // The added 1 keeps zero bytes out of the text for shown values from 0 up. Velocity 128
    // becomes byte 129, which a signed char holds as a negative number.
    return {char(playing + 1), char(inUse + 1), char(note + 1), char(velocity + 1),
            char(length + 1),  char(count + 1), char(on + 1)};
}

struct PadRig : Rig
{
    presstest::PressSynth synth;
    // The order of these members matters. The resources take the addresses of the two byte
    // vectors, so those come first, and the bitmaps that ask for pictures 1 and 2 come after the
    // resources.
    std::vector<unsigned char> back = stacked(kBack, 3, kW, kH);
    std::vector<unsigned char> onOff = stacked(kSwitch, 2, 10, 10);
    PngResources resources{{{1, &back}, {2, &onOff}}};
    CBitmap* background = new CBitmap(1);
    CBitmap* switchBitmap = new CBitmap(2);
    CStepSeqPad* pad;

    explicit PadRig(int step = 3, bool complete = true)
    {
        // With complete false the pad gets a null plug-in, while its bitmaps and colours stay the
        // same.
        pad = add(new CStepSeqPad(CRect(kLeft, kTop, kLeft + kW, kTop + kH), &recorder, kTag, step,
                                  complete ? &synth : nullptr, background, switchBitmap, kColours));
    }
    ~PadRig()
    {
        // These drop the references that the rig got from new, nothing more.
        background->forget();
        switchBitmap->forget();
    }
    // The value of one shown byte of the text the pad sent last.
    int sent(int zone) const { return int(uint8_t(pad->getText()[size_t(zone)])) - 1; }
    // Whether text in colour c covers some pixel of the area at least 60 %
    // over the background picture b.
    bool anyPixelOf(const CColor& c, int x0, int y0, int x1, int y1)
    {
        // Antialiased text is a blend, b + a * (c - b) in each channel. The method works out the
        // coverage a from one channel, then checks that the other channels agree with it.
        const Rgba b = kBack[backgroundShown];
        const int cc[3] = {c.red, c.green, c.blue}, bb[3] = {b.r, b.g, b.b};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint32_t p = screen.pixel(x, y);
                const int pp[3] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
                // The channel with the widest gap gives the most exact coverage. For yellow (255,
                // 255, 0) over the green (0, 90, 0) the gaps are 255, 165 and 0, so red is used.
                int k = 0;
                for (int j = 1; j < 3; ++j)
                    if (std::abs(cc[j] - bb[j]) > std::abs(cc[k] - bb[k])) k = j;
                // The divisor is nonzero as long as the text colour differs from the background in
                // some channel. A red of 153 in the yellow over green example gives 153 / 255 =
                // 0.6, which just counts.
                const double a = double(pp[k] - bb[k]) / (cc[k] - bb[k]);
                if (a < 0.6 || a > 1.01) continue;
                bool along = true;
                // Rejects pixels of another text colour. Full yellow tested for white over green
                // gives a = 1 from red, but white needs blue 255 and the pixel has 0.
                for (int j = 0; j < 3; ++j)
                    along = along && std::abs(pp[j] - (bb[j] + a * (cc[j] - bb[j]))) <= 4;
                if (along) return true;
            }
        return false;
    }
    // Index into kBack that anyPixelOf blends against. A test has to set it to the frame it
    // expects before calling that method, or the coverage is worked out from the wrong colour.
    int backgroundShown = 0;
};

} // namespace

TEST(CStepSeqPad, CellTexts)
{
    struct Case
    {
        int zone, value;
        const char* shown;
    } cases[] = {
        {CStepSeqPad::kNote, 60, "-"},        {CStepSeqPad::kNote, 72, "+12"},
        {CStepSeqPad::kNote, 48, "-12"},      {CStepSeqPad::kVelocity, 0, "Off"},
        {CStepSeqPad::kVelocity, 128, "Tie"}, {CStepSeqPad::kVelocity, 7, "007"},
        {CStepSeqPad::kLength, 50, "050"},    {CStepSeqPad::kCount, 0, "-"},
        {CStepSeqPad::kCount, 16, "16"},
    };
    for (const Case& c : cases)
    {
        std::string text = stepText(0, 1, 60, 100, 50, 0, 1);
        // The zone doubles as the index into the text, so one byte of an otherwise ordinary step
        // is replaced. Note 60 is the zero point of its cell, which is why 72 reads "+12" and 48
        // reads "-12".
        text[size_t(c.zone)] = char(c.value + 1);
        EXPECT_EQ(CStepSeqPad::cellText(text, c.zone), c.shown) << c.zone << " " << c.value;
    }
}

TEST(CStepSeqPad, BackgroundSwitchAndTextColoursFollowTheStep)
{
    struct Case
    {
        int playing, inUse, velocity, on;
        int background, switchFrame;
        bool lit;
    } cases[] = {
        {0, 5, 100, 1, 1, 1, true},  // pad 3 of 4 steps in use
        {3, 5, 100, 0, 2, 0, true},  // playing
        {0, 3, 100, 1, 0, 0, false}, // not in use: switch drawn off
        {0, 5, 0, 1, 1, 0, false},   // "Off": switch drawn off, other cells dimmed
        {0, 5, 128, 1, 1, 0, false}, // "Tie"
    };
    for (const Case& c : cases)
    {
        // A new rig for each case, so no picture or text of the case before can satisfy a check.
        PadRig rig;
        rig.pad->setParaText(kTag, stepText(c.playing, c.inUse, 72, c.velocity, 50, 4, c.on));
        rig.screen.idle();
        rig.backgroundShown = c.background;
        SCOPED_TRACE(testing::Message() << "playing " << c.playing << " in use " << c.inUse
                                        << " velocity " << c.velocity);
        EXPECT_EQ(rig.screen.pixel(kLeft + 1, kTop + 1), rgb(kBack[c.background]));
        EXPECT_EQ(rig.screen.pixel(kLeft + 25, kTop + 15), rgb(kSwitch[c.switchFrame]));
        // Note cell upper left; velocity cell upper right.
        const bool inUse = 3 < c.inUse;
        // The lit flag covers the note cell alone. With "Off" or "Tie" the note loses its bright
        // colour, while the velocity cell checked next keeps colour 0 because the step is still in
        // use.
        EXPECT_EQ(rig.anyPixelOf(kColours[1], kLeft, kTop, kLeft + 20, kTop + 14), c.lit);
        EXPECT_EQ(rig.anyPixelOf(kColours[0], kLeft + 30, kTop, kLeft + kW, kTop + 14), inUse);
        EXPECT_EQ(rig.anyPixelOf(kColours[2], kLeft + 30, kTop, kLeft + kW, kTop + 14), !inUse);
    }
}

TEST(CStepSeqPad, MouseAndWheelEditTheStepText)
{
    struct Case
    {
        const char* what;
        std::function<void(PadRig&)> act;
        // The zone is the byte index in the step text: 2 note, 3 velocity, 4 length, 5 count, 6
        // switch. The value is what that byte shows afterwards, from a start of 72, 64, 50, 4 and
        // 1.
        int zone, value;
    } cases[] = {
        {"Control-click on velocity",
         [](PadRig& r) { r.screen.press(kLeft + 45, kTop + 5, kLButton | kControl); }, 3, 100},
        {"Control-click on count",
         [](PadRig& r) { r.screen.press(kLeft + 5, kTop + 20, kLButton | kControl); }, 5, 0},
        {"drag 7 above the upper middle",
         [](PadRig& r)
         {
             r.screen.press(kLeft + 5, kTop + 7);
             r.screen.move(kLeft + 5, kTop + 0);
         },
         2, 72 + 2},
        {"press below the middle rounds towards zero",
         [](PadRig& r) { r.screen.press(kLeft + 5, kTop + 9); }, 2, 72},
        {"drag the length 10 above its middle",
         [](PadRig& r)
         {
             // The press is 4 pixels below the row's middle at y 21 and the move ends 10 above it.
             // The expected 53 counts from that middle and from the 50 held at the press, not from
             // the press point.
             r.screen.press(kLeft + 45, kTop + 25);
             r.screen.move(kLeft + 45, kTop + 11);
         },
         4, 50 + 3},
        {"drag the count 13 above its middle",
         [](PadRig& r)
         {
             r.screen.press(kLeft + 5, kTop + 25);
             r.screen.move(kLeft + 5, kTop + 8);
         },
         5, 4 + 2},
        {"drag the velocity far up stops at Tie",
         [](PadRig& r)
         {
             // The move ends far outside the pad, so the value has to be held at 128, the top of
             // the velocity range.
             r.screen.press(kLeft + 45, kTop + 5);
             r.screen.move(kLeft + 45, kTop - 400);
         },
         3, 128},
        {"click on the switch", [](PadRig& r) { r.screen.press(kLeft + 25, kTop + 15); }, 6, 0},
        {"wheel up on the note", [](PadRig& r) { r.screen.wheel(kLeft + 5, kTop + 5, 1); }, 2, 73},
        {"wheel down on the length", [](PadRig& r) { r.screen.wheel(kLeft + 45, kTop + 20, -1); },
         4, 49},
    };
    for (const Case& c : cases)
    {
        PadRig rig;
        rig.pad->setParaText(kTag, stepText(0, 5, 72, 64, 50, 4, 1));
        rig.screen.idle();
        c.act(rig);
        // Ends whatever press the case began. The expected value must also survive this release,
        // which lies at the pad's corner and not where the drag stopped.
        rig.screen.release(kLeft, kTop);
        // An assertion, because sent indexes into this text and a shorter one would be read past
        // its end.
        ASSERT_EQ(rig.pad->getText().size(), 7u) << c.what;
        EXPECT_EQ(rig.sent(c.zone), c.value) << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests that no
        // recorded line starts with "begin".
        for (const std::string& line : rig.recorder.take())
            EXPECT_EQ(line.rfind("begin", 0), std::string::npos) << c.what << ": " << line;
    }
    // A wheel step up on a count of 16 keeps 16.
    PadRig rig;
    rig.pad->setParaText(kTag, stepText(0, 5, 72, 64, 50, 16, 1));
    // The wheel step counts as handled even though the value cannot rise further.
    EXPECT_TRUE(rig.screen.wheel(kLeft + 5, kTop + 20, 1));
    EXPECT_EQ(rig.sent(CStepSeqPad::kCount), 16);
}

TEST(CStepSeqPad, WithoutASevenByteTextNothingIsDrawnOrSent)
{
    PadRig rig;
    // The switch byte is missing; the others would show 1, 1, 60, 100, 50 and 0.
    rig.pad->setParaText(kTag, "\x02\x02\x3d\x65\x33\x01"); // 6 bytes
    EXPECT_TRUE(rig.pad->getStepText().empty());
    rig.screen.idle();
    EXPECT_EQ(rig.screen.pixel(kLeft + 1, kTop + 1), opaque(controlrig::kGround));
    // Control-click, drag and wheel each change a full step text in the test above, so here they
    // show that the length check stops them all.
    rig.screen.press(kLeft + 45, kTop + 5, kLButton | kControl);
    rig.screen.press(kLeft + 5, kTop + 5);
    rig.screen.move(kLeft + 5, kTop - 30);
    rig.screen.release(kLeft + 5, kTop - 30);
    rig.screen.wheel(kLeft + 5, kTop + 5, 1);
    EXPECT_TRUE(rig.pad->getText().empty());
    // Other lines may be recorded by the gestures; a reported value may not.
    for (const std::string& line : rig.recorder.take())
        EXPECT_NE(line, "value");

    // Without its plug-in the pad stays blank even with a text.
    PadRig blank(3, false);
    EXPECT_FALSE(blank.pad->textMode);
    blank.pad->setParaText(kTag, stepText(0, 5, 72, 64, 50, 4, 1));
    blank.screen.idle();
    EXPECT_EQ(blank.screen.pixel(kLeft + 1, kTop + 1), opaque(controlrig::kGround));
}
