// The faces of the grouped menus over a plug-in's parameters: the
// controller-page button's two pictures, the sync menu's companion text, and
// a rebuild that follows the parameter.
#include "editor/CMenuKb.h"

#include "ControlRig.h"
#include "TextSynth.h"
#include "platform/gui/CBitmap.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace texttest;
using controlrig::Rig;
using testsupport::Rgba;

namespace
{

constexpr Rgba kTop{200, 0, 0, 255}, kBottom{0, 0, 200, 255};
constexpr CColor kWhite{255, 255, 255, 255};

// Builds a picture of two frames stacked vertically, the upper kTop and the lower kBottom. With w
// = 100 and h = 20 there are 4000 pixels, and index 2000, the first of row 20, starts the second
// frame.
std::vector<unsigned char> twoFrames(int w, int h)
{
    std::vector<Rgba> pixels(size_t(w * h * 2), kTop);
    for (size_t i = size_t(w * h); i < pixels.size(); ++i)
        pixels[i] = kBottom;
    return testsupport::makePng(w, h * 2, pixels);
}

// Member order matters here: resources keeps a pointer to png, and the bitmap with id 1 is created
// once that id has been registered, so png, resources and face must stay in this sequence.
struct FaceRig : Rig
{
    testsupport::FakeHost host;
    TextSynth synth;
    std::vector<unsigned char> png = twoFrames(100, 20);
    testsupport::PngResources resources{{{1, &png}}};
    CBitmap* face = new CBitmap(1);
    FaceRig() { synth.open(); }
    // Gives up the reference that came with new CBitmap.
    ~FaceRig() { face->forget(); }

    // Idles first so that pending redraws reach the screen, then drops the top byte so the pixel
    // compares with rgb().
    uint32_t at(int x, int y)
    {
        screen.idle();
        return screen.pixel(x, y) & 0xffffff;
    }
    static uint32_t rgb(Rgba c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
};

} // namespace

TEST(MenuFaces, ControllerButtonShowsItsSecondPictureAwayFromTheFirstItem)
{
    FaceRig rig;
    auto* menu =
        rig.add(new CMenuECS(CRect(10, 10, 110, 30), &rig.recorder, kSync, &rig.synth, kWhite));
    EXPECT_FALSE(menu->getShowText());
    EXPECT_EQ(menu->getNbEntries(), 4);
    menu->setFaceBitmap(rig.face);
    // The third step returns to 0, so a button that stayed on its second picture would fail.
    for (auto [x, picture] :
         {std::pair{0.0f, kTop}, std::pair{1.0f, kBottom}, std::pair{0.0f, kTop}})
    {
        menu->setNormalized(x);
        menu->invalid();
        EXPECT_EQ(rig.at(20, 20), FaceRig::rgb(picture)) << x;
    }
}

TEST(MenuFaces, SyncMenuShowsItsCompanionWhileOff)
{
    FaceRig rig;
    auto* menu = rig.add(new CMenuFreq(CRect(10, 10, 110, 30), &rig.recorder, rig.face, kSync,
                                       kLevel, &rig.synth, kWhite, 3, kLeftText));
    rig.synth.store(kLevel, 250);
    std::string level;
    rig.synth.parameterService().getParameterText(kLevel, level);
    ASSERT_FALSE(level.empty());
    EXPECT_EQ(menu->faceText(), level);
    EXPECT_EQ(rig.at(12, 12), FaceRig::rgb(kTop));
    // The sync value now supplies the face text. rfind with position 0 tests for a prefix, so text
    // may follow "1/8".
    rig.synth.store(kSync, 2);
    EXPECT_EQ(menu->faceText().rfind("1/8", 0), 0u) << menu->faceText();
    menu->invalid();
    EXPECT_EQ(rig.at(12, 12), FaceRig::rgb(kBottom));
}

TEST(MenuFaces, RebuildSelectsTheParametersCurrentValue)
{
    FaceRig rig;
    auto* menu = rig.add(new CMenuWithSub(CRect(10, 10, 110, 30), &rig.recorder, kDest, &rig.synth,
                                          kWhite, true, nullptr, nullptr, 0, true, kLeftText));
    EXPECT_EQ(menu->getSubCount(), 2);
    rig.synth.store(kDest, 6);
    menu->rebuild();
    EXPECT_EQ(menu->getSelectedEntry(), 6);
    COptionMenu* second = menu->getSubMenu(3);
    ASSERT_NE(second, nullptr);
    // Entry 6 is item 1 of the submenu at top-level position 3, so that submenu starts at entry 5.
    EXPECT_EQ(second->getCurrent(), 1);
    EXPECT_STREQ(second->getEntry(1), "Shape");
    // The face is the submenu's current item.
    menu->invalid();
    rig.screen.idle();
    // The font colour is pure white, so at least one white pixel in the menu's rectangle means
    // that text was drawn.
    int lit = 0;
    for (int x = 10; x < 110; ++x)
        for (int y = 10; y < 30; ++y)
            lit += (rig.screen.pixel(x, y) & 0xffffff) == 0xffffff;
    EXPECT_GT(lit, 0);
}
