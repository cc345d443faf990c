// The product's window through its AEffect, offscreen: every frame of the
// layout by name, place, picture and size at the three GUI sizes, and the
// pages and panels that the selecting parameters show.
#include "ProductEditorRig.h"

#include <cairo.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace
{

// One expected row. The image number is the one used at GUI size 0; the test adds 200 for each
// size above that, so picture 24 is looked up as 224 and 424.
struct ExpectedFrame
{
    int viewTag;
    std::string name;
    int x, y, image, w, h; // base pixels
};

// Builds the whole table: 27 frames that exist once, then the repeated groups, whose tags run in
// blocks with one tag per copy. Together the rows use each view tag from 1 to 264 exactly once;
// 265, the frame that holds the pages, is checked apart.
std::vector<ExpectedFrame> expectedFrames()
{
    std::vector<ExpectedFrame> f = {
        {1, "Main Front Frame", 0, 0, 1, 1056, 680},
        {2, "Setup Frame", 0, 0, 2, 1056, 680},
        {4, "ECS Editing Frame", 0, 0, 4, 1056, 680},
        {6, "Bank Frame", 0, 0, 3, 1056, 680},
        {7, "Preset Frame", 0, 0, 3, 1056, 680},
        {10, "Load Gen Frame", 0, 0, 3, 1056, 680},
        {11, "Load Fil Frame", 0, 0, 3, 1056, 680},
        {12, "Blend Gen Frame", 0, 0, 3, 1056, 680},
        {13, "Blend Fil Frame", 0, 0, 3, 1056, 680},
        {5, "Sound Id Frame", 0, 0, 9, 1056, 680},
        {3, "Bank/Preset Name Frame", 322, 608, 19, 478, 72},
        {8, "Bank Preset Display Frame", 2, 6, 14, 360, 32},
        {9, "Global Para Display Frame", 2, 6, 14, 360, 32},
        {14, "Osc File Load with \"To\" Frame", 822, 12, 18, 116, 20},
        {15, "Modulation", 0, 214, 24, 1056, 394},
        {31, "Fil Edit Controls", 0, 214, 29, 1056, 394},
        {30, "Osc Edit Controls", 0, 214, 28, 1056, 394},
        {263, "Gen Pattern Frame", 118, 314, 42, 130, 70},
        {264, "Fil Pattern Frame", 118, 314, 42, 130, 70},
        {16, "Matrix  1..12", 360, 26, 25, 336, 192},
        {17, "Matrix 13..24", 360, 26, 26, 336, 192},
        {47, "Arp 0", 126, 250, 34, 306, 144},
        {48, "Arp 1", 126, 250, 34, 306, 144},
        {49, "Arp Info", 126, 250, 38, 306, 144},
        {86, "Glide Main", 72, 0, 32, 274, 218},
        {87, "Glide Bend Enabled", 154, 44, 39, 50, 58},
        {88, "Master EQ", 540, 220, 93, 444, 174},
    };
    // Each oscillator owns one tag in three blocks of four, so oscillator 2 has 20, 24 and 28.
    for (int i = 0; i < 4; ++i)
    {
        const std::string n = std::to_string(i);
        f.push_back({18 + i, "OscFil " + n, 58, 0, 21, 998, 214});
        f.push_back({22 + i, "OscTun " + n, 0, 124, 15, 58, 90});
        f.push_back({26 + i, "OscPha " + n, 214, 148, 40, 44, 40});
    }
    for (int e = 0; e < 12; ++e)
    {
        const std::string n = std::to_string(e);
        // Envelopes 4 to 7 stand at the right place, x 704, which they share with the LFOs; the
        // others share x 72 with the glide frame. Only one frame can be shown at a place at a
        // time.
        f.push_back({50 + e, "Env " + n, (e >= 4 && e <= 7) ? 704 : 72, 0, 31, 274, 218});
        f.push_back({62 + e, "EnF " + n, 0, 26, 35, 274, 192});
        f.push_back({74 + e, "EnS " + n, 0, 26, 36, 274, 192});
    }
    for (int l = 0; l < 5; ++l)
    {
        const std::string n = std::to_string(l);
        f.push_back({32 + l, "LFO " + n, 704, 0, 33, 274, 218});
        f.push_back({37 + l, "LFODA " + n, 160, 122, 44, 114, 60});
        f.push_back({42 + l, "LFOPh " + n, 104, 126, 41, 44, 50});
    }
    // Effect type order: panel view tag of slot 0, name, image.
    const std::tuple<int, const char*, int> panels[] = {
        {113, "Cho", 53}, {119, "StC", 54}, {167, "Cmp", 63}, {143, "Crs", 58}, {95, "Dly", 50},
        {107, "PPD", 52}, {101, "StD", 51}, {173, "PEQ", 64}, {149, "GFi", 59}, {125, "Fla", 55},
        {161, "Gat", 61}, {131, "Pha", 56}, {137, "Rev", 57}, {155, "Wav", 60}};
    // Each slot adds 29 frames: its own and two for each of the 14 effect types. The names are the
    // same for all six slots, so only the view tag tells the copies apart.
    for (int s = 0; s < 6; ++s)
    {
        f.push_back({89 + s, "FxA 0..5", 540, 220, 91, 444, 174});
        for (const auto& [tag, name, image] : panels)
        {
            f.push_back({tag + s, std::string(name) + " 0..5", 0, 24, image, 360, 150});
            // The wet frames follow the panels as a second run of 14 types times 6 slots, hence
            // 84. For "Rev" in slot 3 the panel is 137 + 3 = 140 and its wet frame 224.
            f.push_back({tag + 84 + s, std::string(name) + " 0..5 Wet", 380, 24, 92, 64, 74});
        }
    }
    return f;
}

// Gives the name of the object's real class, not of CView, because typeid looks through a
// reference to a polymorphic type. The text may be mangled, which does no harm where it serves as
// a map key and in failure messages.
std::string className(const VSTGUI::CView& v)
{
    return typeid(v).name();
}

using testsupport::ProductEditorRig;
using EditorFrames = ProductEditorRig;

// Size 0 must come first: its pass records where the controls stand, and the passes for sizes 1
// and 2 are measured against that record.
TEST_F(EditorFrames, EveryFrameHasItsNamePlaceAndPictureAtEachGuiSize)
{
    const auto frames = expectedFrames();
    ASSERT_EQ(frames.size(), 27u + 12u + 36u + 15u + 6u * 29u);
    std::map<std::tuple<std::string, int, int>, VSTGUI::CRect> controlsAtSize0;
    for (int size = 0; size <= 2; ++size)
    {
        SCOPED_TRACE("GUI size " + std::to_string(size));
        openEditor(size);
        // The scale is kept as a fraction, 1/1, 3/2 or 2/1, so that places stay whole numbers.
        // Multiplying comes before dividing: 394 at size 1 gives 1182 / 2 = 591, and an odd value
        // loses its half, 3 giving 4.
        const int num = size == 1 ? 3 : size == 2 ? 2 : 1, den = size == 1 ? 2 : 1;
        auto scaled = [&](int v) { return v * num / den; };
        ASSERT_EQ(editor()->getGuiSize(), size);
        ERect* rect = nullptr;
        ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
        EXPECT_EQ(rect->right - rect->left, scaled(1056));
        EXPECT_EQ(rect->bottom - rect->top, scaled(680));
        EXPECT_EQ(screen->width(), scaled(1056));
        EXPECT_EQ(screen->height(), scaled(680));
        ASSERT_EQ(view(265), editor()->getMainEditFrame());
        EXPECT_EQ(view(265)->getBackground()->getResourceId(), 1 + 200 * size);

        for (const ExpectedFrame& f : frames)
        {
            SCOPED_TRACE("view " + std::to_string(f.viewTag) + " " + f.name);
            CModulFrameKb* v = view(f.viewTag);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->getDumpName(), f.name);
            ASSERT_NE(v->getBackground(), nullptr);
            EXPECT_EQ(v->getBackground()->getResourceId(), f.image + 200 * size);
            const VSTGUI::CRect& r = v->getViewSize();
            EXPECT_EQ(r.left, scaled(f.x));
            EXPECT_EQ(r.top, scaled(f.y));
            EXPECT_EQ(r.getWidth(), scaled(f.w));
            EXPECT_EQ(r.getHeight(), scaled(f.h));
        }

        // The window shows the main page with the name bar and its bank display.
        const std::string dump = screen->dump();
        for (const auto& [name, image, w, h] : {std::tuple{"Main Front Frame", 1, 1056, 680},
                                                {"Bank/Preset Name Frame", 19, 478, 72},
                                                {"Bank Preset Display Frame", 14, 360, 32},
                                                {"Modulation", 24, 1056, 394}})
        {
            // The quotes are part of the search, so a name is not found inside a longer one.
            const std::string line = std::string("\"") + name + "\"";
            const size_t at = dump.find(line);
            ASSERT_NE(at, std::string::npos) << name << "\n" << dump;
            const std::string picture = "bitmap=" + std::to_string(image + 200 * size) + ":" +
                                        std::to_string(scaled(w)) + "x" +
                                        std::to_string(scaled(h)) + " attached";
            // Only the rest of the line that names the frame is searched, or another frame's
            // picture could satisfy the check. At size 1 the "Modulation" line must hold
            // "bitmap=224:1584x591 attached".
            EXPECT_NE(dump.substr(at, dump.find('\n', at) - at).find(picture), std::string::npos)
                << name << ": " << dump.substr(at, dump.find('\n', at) - at);
        }

        // The same controls in the same frames at every size, each placed at
        // its scaled base place and sized by its scaled size or its picture
        // of this size (pictures are drawn to within a pixel of the scale).
        std::map<std::tuple<std::string, int, int>, VSTGUI::CRect> controls;
        for (int t = 1; t < VeltranaEditor_c::kViewSlots; ++t)
            if (CModulFrameKb* v = view(t))
                for (int i = 0; i < v->getNbViews(); ++i)
                    if (auto* c = dynamic_cast<VSTGUI::CControl*>(v->getView(i)))
                        controls[{className(*c), int(c->getTag()), t}] = c->getViewSize();
        EXPECT_GT(controls.size(), 900u);
        if (size == 0)
            controlsAtSize0 = controls;
        else
        {
            // Equal counts, together with every key being found in the first map below, prove that
            // both sizes hold the same set of controls; either check alone would miss an extra or
            // a lost one.
            ASSERT_EQ(controls.size(), controlsAtSize0.size());
            for (const auto& [key, r] : controls)
            {
                const auto base = controlsAtSize0.find(key);
                ASSERT_NE(base, controlsAtSize0.end())
                    << std::get<0>(key) << " tag " << std::get<1>(key);
                const VSTGUI::CRect& r0 = base->second;
                SCOPED_TRACE(std::get<0>(key) + " tag " + std::to_string(std::get<1>(key)));
                EXPECT_EQ(r.left, scaled(int(r0.left)));
                // The setup page's two source menus stand two scaled pixels below 160.
                const int tag = std::get<1>(key);
                // These two tops are scaled twice, so they are not derived from the recorded top.
                // At size 1 the offset 2 becomes 3 and 163 * 3 / 2 gives 244; at size 2 it becomes
                // 4 and 164 * 2 gives 328.
                const bool sourceMenu = tag == 1475 || tag == 1476;
                // The matrix rows stand two base pixels lower at x1.5.
                const bool matrixRow = (tag >= 1570 && tag < 1618) || (tag >= 443 && tag < 467);
                // The two pixels are added before scaling, so a matrix row ends up three window
                // pixels lower at size 1: a base top of 40 gives 63 instead of 60. Size 2 has no
                // such shift.
                const int top = matrixRow && size == 1 ? int(r0.top) + 2 : int(r0.top);
                EXPECT_EQ(r.top, sourceMenu ? scaled(160 + scaled(2)) : scaled(top));
                EXPECT_NEAR(r.getWidth(), r0.getWidth() * num / den, 1.0);
                EXPECT_NEAR(r.getHeight(), r0.getHeight() * num / den, 1.0);
            }
        }
        closeEditor();
    }
}

// Each step sets a parameter, lets the editor idle and then asks which frame holds a view; 0 means
// that it is in none. The steps build on each other, so the page and lower half left by one are
// what the next starts from.
TEST_F(EditorFrames, TheSelectingParametersShowTheirPagesAndPanels)
{
    openEditor();
    auto page = [&](int p)
    {
        setTag(1230, p);
        idle();
    };
    // Page, frame shown in 265, where the name bar is (0: nowhere).
    const std::tuple<int, int, int> pages[] = {{0, 1, 1},  {3, 6, 6},  {1, 2, 0},  {9, 5, 5},
                                               {2, 4, 0},  {4, 7, 7},  {5, 10, 0}, {6, 11, 0},
                                               {7, 12, 0}, {8, 13, 0}, {0, 1, 1}};
    // Frame 265 must hold exactly one page, so the old page has to leave when the new one enters.
    // The name bar is a single view that moves from page to page. Page 0 stands at both ends of
    // the list to check the way back.
    for (const auto& [p, shown, nameBar] : pages)
    {
        SCOPED_TRACE("page " + std::to_string(p));
        page(p);
        EXPECT_EQ(containerOf(shown), 265);
        EXPECT_EQ(view(265)->getNbViews(), 1);
        EXPECT_EQ(containerOf(3), nameBar);
    }
    // The setup button and command 51 both lead to the setup page.
    setTag(VeltranaEditor_c::kSetupVisibleTag, 1);
    idle();
    EXPECT_EQ(containerOf(2), 265);
    // Back to the main page first, or the check after command 51 would pass on the page that the
    // button had already opened.
    page(0);
    EXPECT_TRUE(plugin->handleEditorCommand(51, -1, 0, nullptr));
    idle();
    EXPECT_EQ(containerOf(2), 265);
    page(0);

    // The waveform load page holds the load target only for A or B.
    page(5);
    for (const auto& [mode, shown] : {std::pair{0, true}, {1, true}, {2, false}})
    {
        setTag(1344, mode);
        idle();
        EXPECT_EQ(containerOf(14), shown ? 10 : 0) << "load mode " << mode;
    }
    page(0);

    // An edit in the editor shows the value display in the name bar for a while.
    ASSERT_TRUE(plugin->getUiLock().lock());
    // The user-interface lock is held around this one call and given back before the editor idles.
    plugin->setParameterAutomated(VeltranaEditor_c::kMainVolumeTag, 0.25f);
    plugin->getUiLock().unlock();
    idle();
    EXPECT_EQ(containerOf(9), 3);
    EXPECT_EQ(containerOf(8), 0);
    // Waits for the bank display to return, but for 500 idles at most, so a display that never
    // comes back fails the checks below instead of hanging the test.
    for (int i = 0; i < 500 && containerOf(8) != 3; ++i)
        idle();
    EXPECT_EQ(containerOf(8), 3);
    EXPECT_EQ(containerOf(9), 0);

    // Lower half of the main page.
    for (const auto& [value, shown] : {std::pair{-1, 31}, {0, 30}, {-2, 15}})
    {
        setTag(1232, value);
        idle();
        EXPECT_EQ(containerOf(shown), 1) << "Editor Off Fil Gen " << value;
    }
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE("oscillator " + std::to_string(i));
        setTag(1246, i);
        idle();
        EXPECT_EQ(containerOf(18 + i), 1);
        EXPECT_EQ(containerOf(22 + i), 1);
        EXPECT_EQ(containerOf(26 + i), 18 + i);
        // Each oscillator has 15 host parameters, so this one is 4, 19, 34 and 49. The value 1
        // takes the phase frame out of the oscillator's frame and 0 puts it back.
        setHostParameter(15 * i + 4, 1);
        idle();
        EXPECT_EQ(containerOf(26 + i), 0);
        setHostParameter(15 * i + 4, 0);
        idle();
        EXPECT_EQ(containerOf(26 + i), 18 + i);
    }
    setTag(1246, 2);
    idle();
    // Covers both blocks of four: for oscillator 2 only 18 + 2 and 22 + 2 may be in the main page,
    // and the other six must be gone.
    for (int t = 18; t <= 25; ++t)
        EXPECT_EQ(containerOf(t), t == 20 || t == 24 ? 1 : 0) << t;

    // Curve edit pages and their pattern panels.
    setTag(1232, 0);
    for (int mode = 0; mode < 5; ++mode)
    {
        setTag(1442, mode);
        idle();
        EXPECT_EQ(containerOf(263), mode == 2 ? 30 : 0) << "Osc Edit Mode " << mode;
    }
    setTag(1232, -1);
    for (int mode = 0; mode < 3; ++mode)
    {
        setTag(1443, mode);
        idle();
        EXPECT_EQ(containerOf(264), mode == 2 ? 31 : 0) << "Fil Edit Mode " << mode;
    }
    // Puts frame 15 back in the lower half, since the effects, matrix, arpeggiator and modulator
    // frames checked from here on all live inside it.
    setTag(1232, -2);
    idle();

    // Effect slots and the master equalizer; a value past the list shows its last frame.
    for (int selector = 0; selector <= 6; ++selector)
    {
        setTag(1250, selector);
        idle();
        // Selector values 0 to 5 give frames 89 to 94, while 6 gives the equalizer, whose tag 88
        // lies before them.
        EXPECT_EQ(containerOf(selector < 6 ? 89 + selector : 88), 15) << "Fx Selector " << selector;
    }
    setTag(1250, 3);
    // Host parameters of an effect slot lie 117 apart, and the value counts along the type order
    // in expectedFrames(). Type 12 is "Rev", so slot 3, frame 92, must hold 137 + 3 = 140 and 224.
    setHostParameter(492 + 117 * 3, 12);
    idle();
    EXPECT_EQ(containerOf(140), 92);
    EXPECT_EQ(containerOf(224), 92);
    setHostParameter(492 + 117 * 3, 3);
    idle();
    // Type 3 is "Crs", with 143 + 3 = 146 and 146 + 84 = 230. The former pair must leave, as all
    // panels of a slot share one place.
    EXPECT_EQ(containerOf(140), 0);
    EXPECT_EQ(containerOf(224), 0);
    EXPECT_EQ(containerOf(146), 92);
    EXPECT_EQ(containerOf(230), 92);

    for (const auto& [tag, value, shown] :
         {std::tuple{1251, 1, 17}, {1251, 0, 16}, {1249, 1, 48}, {1249, 2, 49}, {1249, 0, 47}})
    {
        setTag(tag, value);
        idle();
        EXPECT_EQ(containerOf(shown), 15) << tag << " = " << value;
    }

    // Envelopes: the left or right modulator place, then the envelope's Sync swaps its time set.
    for (int e = 0; e < 12; ++e)
    {
        SCOPED_TRACE("envelope " + std::to_string(e));
        const bool right = e >= 4 && e <= 7;
        // Parameter 1248 selects the right place and 1247 the left one. Envelopes 4 to 7 become 0
        // to 3 on the right; on the left 0 to 3 keep their number and 8 to 11 become 4 to 7, so
        // envelope 9 is value 5 of 1247.
        setTag(right ? 1248 : 1247, right ? e - 4 : e < 4 ? e : e - 4);
        idle();
        ASSERT_EQ(containerOf(50 + e), 15);
        EXPECT_EQ(containerOf(62 + e), 50 + e);
        // Envelopes lie 23 host parameters apart. Both time sets have the same place in the
        // envelope's frame, so one has to go when the other comes.
        setHostParameter(124 + 23 * e, 1);
        idle();
        EXPECT_EQ(containerOf(62 + e), 0);
        EXPECT_EQ(containerOf(74 + e), 50 + e);
        setHostParameter(124 + 23 * e, 0);
        idle();
        EXPECT_EQ(containerOf(62 + e), 50 + e);
    }
    // LFOs: Mon removes delay and attack, Free removes the phase.
    for (int l = 0; l < 5; ++l)
    {
        SCOPED_TRACE("LFO " + std::to_string(l));
        // On the right the LFOs follow the four envelopes, as values 4 to 8.
        setTag(1248, 4 + l);
        idle();
        ASSERT_EQ(containerOf(32 + l), 15);
        for (int mode = 0; mode < 3; ++mode)
        {
            setHostParameter(391 + 11 * l, mode);
            idle();
            EXPECT_EQ(containerOf(37 + l), mode == 1 ? 0 : 32 + l) << "mode " << mode;
        }
        for (int freeRun = 0; freeRun < 3; ++freeRun)
        {
            // This parameter lies five after the LFO's mode in the same block of 11. Only the
            // middle value, 1, removes the phase frame; 0 and 2 both keep it.
            setHostParameter(396 + 11 * l, freeRun);
            idle();
            EXPECT_EQ(containerOf(42 + l), freeRun == 1 ? 0 : 32 + l) << "free-run " << freeRun;
        }
        setHostParameter(391 + 11 * l, 0);
        setHostParameter(396 + 11 * l, 0);
    }
    // Glide: the bend depth only in BEND mode.
    setTag(1247, 8);
    idle();
    ASSERT_EQ(containerOf(86), 15);
    for (int mode = 0; mode <= 3; ++mode)
    {
        setHostParameter(1197, mode);
        idle();
        EXPECT_EQ(containerOf(87), mode == 3 ? 86 : 0) << "Glide Mode " << mode;
    }
}

// Compares the window with the page's picture pixel by pixel, leaving out the rectangles of the
// controls, so anything drawn outside a control's own area shows up as a difference.
TEST_F(EditorFrames, TheSetupPageShowsItsPictureWhereNoControlStands)
{
    openEditor();
    setTag(1230, 1);
    idle();
    ASSERT_EQ(containerOf(2), 265);
    VSTGUI::CBitmap* picture = editor()->getImage(2);
    cairo_surface_t* image = picture->getSurface();
    ASSERT_NE(image, nullptr);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // Rows of a cairo image may be padded, so a row starts at y times the stride, not at y times
    // the width.
    const int stride = cairo_image_surface_get_stride(image);
    std::vector<VSTGUI::CRect> controls;
    // These rectangles can be used as window places only because the setup frame stands at 0, 0
    // and the window is at its base size.
    for (int i = 0; i < view(2)->getNbViews(); ++i)
        controls.push_back(view(2)->getView(i)->getViewSize());
    int differing = 0, compared = 0;
    for (int y = 0; y < 680; ++y)
        for (int x = 0; x < 1056; ++x)
        {
            bool covered = false;
            // Right and bottom edges lie outside a rectangle, so the pixels there are still
            // compared.
            for (const auto& r : controls)
                covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (covered) continue;
            uint32_t want;
            std::memcpy(&want, data + y * stride + x * 4, 4);
            ++compared;
            differing += screen->pixel(x, y) != want;
        }
    // Without this a control that covered the page would leave nothing to compare, and zero
    // differences would prove nothing.
    EXPECT_GT(compared, 1056 * 680 / 2);
    EXPECT_EQ(differing, 0);
}

} // namespace

namespace
{

using OpenedOften = testsupport::ProductEditorRig;

// Opened and closed again and again at each size with pages switched between:
// the shared cache hands out the same pictures each time, so each is decoded
// at most once per size, and the leak and address checkers stay quiet.
TEST_F(OpenedOften, TwentyOpeningsAtEachSizeReuseThePicturesOfThatSize)
{
    for (int size = 0; size <= 2; ++size)
    {
        SCOPED_TRACE("GUI size " + std::to_string(size));
        std::vector<const VSTGUI::CBitmap*> first;
        for (int cycle = 0; cycle < 20; ++cycle)
        {
            openEditor(size);
            ASSERT_EQ(editor()->getGuiSize(), size);
            std::vector<const VSTGUI::CBitmap*> now;
            for (int id : VeltranaEditor_c::imageIds())
                now.push_back(editor()->getImage(id));
            if (cycle == 0)
            {
                first = now;
                for (const VSTGUI::CBitmap* b : first)
                    ASSERT_TRUE(b && b->getResourceId() % 200 > 0 &&
                                b->getResourceId() / 200 == size);
            }
            else
                ASSERT_EQ(now, first) << "cycle " << cycle;
            // The pages come in the order 0, 1, 3, 9. With the effect selector going round in
            // seven and the oscillator in four, the 20 cycles give 20 different pairs of those
            // two.
            const int page = (cycle % 4 == 1) ? 1 : (cycle % 4 == 2) ? 3 : (cycle % 4 == 3) ? 9 : 0;
            setTag(1230, page);
            setTag(1250, cycle % 7);
            setTag(1246, cycle % 4);
            idle();
            closeEditor();
        }
    }
}

} // namespace
