// A walk through the built plug-in's editor in a host's window under Xvfb,
// at sizes M, L and XL: every page and panel a musician reaches on the main
// page (each modulator, each effect type, the matrix and arpeggiator pages,
// both curve pages, the name bar), the setup and controller pages, the six
// file pages and the sound-identity page. Each is photographed into the
// test's output folder and checked against the art's caption list: no
// caption lies under a control or another caption or outside its panel,
// every control of a captioned panel has a caption beside it or a face of
// its own, every face lies on its control, and every caption and face text
// reads at 4.5:1 or more in the drawn pixels.
#include "ArtCatalog.h"
#include "CaptionTable.h"

#include "editor/CControlKb.h"
#include "editor/SynthEditor_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CControl.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/ModalBoxes.h"
#include "platform/vst/AudioEffect.h"
#include "support/FakeHost.h"
#include "support/OwnSettings.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPng.h"
#include "support/EditorViews.h"
#include "support/X11Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::libraryEditor;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;
using testsupport::X11Host;
using VSTGUI::CRect;

namespace
{

constexpr int kGuiSizeTag = 1231;
constexpr int kLeftModSelectTag = 1247;
constexpr int kRightModSelectTag = 1248;
constexpr int kFxSelectTag = 1250;
constexpr int kFirstFxTypeTag = 492; // slot 1's type, a host parameter
constexpr int kFxTypes = 15;         // 0..14, 12 unused
constexpr int kArpStepPageTag = 1568;
constexpr int kArpInfoTag = 1569;
constexpr int kSetupTag = 1236;
constexpr int kEditPageTag =
    1230; // 0 main, 1 setup, 2 controllers, 3..8 file pages, 9 sound identity
constexpr int kEditPages = 10;
constexpr int kCurveEditorTag = 1232;   // -2 closed, -1 filter curve, 0 waveform
constexpr int kGlobalDisplayTag = 1235; // the name bar: program names or the parameter display
constexpr double kMinContrast = 4.5;

// The base picture id of a view's background, 0 without one.
int baseImage(const VSTGUI::CView& view, int size)
{
    const VSTGUI::CBitmap* b = view.getBackground();
    return b ? int(b->getResourceId()) - art::kIdStep * size : 0;
}

const art::ImageSpec* specOf(int id)
{
    for (const art::ImageSpec& s : art::catalog())
        if (s.id == id) return &s;
    return nullptr;
}

// A control whose own picture names it: a labelled button, a selector row,
// a step pad, an arrow or a light.
bool namesItself(const VSTGUI::CView& view, int size)
{
    const VSTGUI::CBitmap* b = view.getDumpBitmap();
    if (!b) return false;
    const art::ImageSpec* s = specOf(int(b->getResourceId()) - art::kIdStep * size);
    if (!s) return false;
    switch (s->kind)
    {
    case art::Kind::Selector:
    case art::Kind::StepPad:
    case art::Kind::Arrow:
    case art::Kind::Light:
    case art::Kind::Title:
        return true;
    case art::Kind::Button:
    case art::Kind::Menu:
    case art::Kind::Radio:
    case art::Kind::Touch:
    {
        const std::string labels = s->labels;
        return labels.find_first_not_of("0123456789;") != std::string::npos;
    }
    default:
        return false;
    }
}

double luminance(uint32_t rgb)
{
    auto channel = [](int v)
    {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(int(rgb >> 16) & 255) + 0.7152 * channel(int(rgb >> 8) & 255) +
           0.0722 * channel(int(rgb) & 255);
}

double contrast(uint32_t a, uint32_t b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Shot
{
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
};

// The text's contrast in a rectangle of the picture: its most common colour
// is the ground, the pixel furthest from it the ink; 0 when nothing is drawn.
double textContrast(const Shot& shot, const CRect& r)
{
    std::map<uint32_t, int> counts;
    for (int y = std::max(0, int(r.top)); y < std::min(shot.h, int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(shot.w, int(r.right)); ++x)
            ++counts[shot.rgb[size_t(y) * size_t(shot.w) + size_t(x)]];
    if (counts.size() < 2) return 0.0;
    const uint32_t ground = std::max_element(counts.begin(), counts.end(),
                                             [](auto& a, auto& b) { return a.second < b.second; })
                                ->first;
    double best = 1.0;
    for (const auto& [colour, n] : counts)
        best = std::max(best, contrast(colour, ground));
    return best;
}

bool overlaps(const CRect& a, const CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct PlacedCaption
{
    const art::Caption* caption;
    CRect rect; // window pixels
    const VSTGUI::CView* panel;
};

struct PlacedFace
{
    const art::Face* face;
    CRect rect; // window pixels
    const VSTGUI::CView* panel;
};

// Where a rectangle of base pixels of a panel's picture lies in the window.
CRect placed(const CRect& at, int x, int y, int w, int h, double scale)
{
    return CRect(at.left + std::trunc(x * scale), at.top + std::trunc(y * scale),
                 at.left + std::trunc((x + w) * scale), at.top + std::trunc((y + h) * scale));
}

// A face painted for a control covers the control's own rectangle.
bool sameRect(const CRect& a, const CRect& b)
{
    return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
           std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
}

struct Walk
{
    int size = 0;
    double scale = 1.0;
    const VSTGUI::CView* pageHolder = nullptr;
    std::vector<PlacedCaption> captions;
    std::vector<PlacedFace> faces;
    std::vector<const VSTGUI::CView*> controls;
    std::vector<const VSTGUI::CView*> frames;

    void collect(const VSTGUI::CView& view)
    {
        if (view.isContainer())
        {
            const int image = baseImage(view, size);
            // The main edit frame's picture lies under every page; the main
            // page's own frame carries its captions.
            if (image > 0 && !view.isTypeOf("CFrame") && &view != pageHolder)
            {
                frames.push_back(&view);
                const CRect at = view.getFrameRect();
                for (const art::Caption& c : art::captions())
                    if (c.image == image)
                        captions.push_back({&c, placed(at, c.x, c.y, c.w, c.h, scale), &view});
                for (const art::Face& f : art::faces())
                    if (f.image == image)
                        faces.push_back({&f, placed(at, f.x, f.y, f.w, f.h, scale), &view});
            }
            const auto& box = static_cast<const VSTGUI::CViewContainer&>(view);
            for (int i = 0; i < box.getNbViews(); ++i)
                if (const VSTGUI::CView* child = box.getView(i)) collect(*child);
        }
        else
        {
            controls.push_back(&view);
        }
    }
};

bool isAncestor(const VSTGUI::CView* up, const VSTGUI::CView* view)
{
    for (const VSTGUI::CView* v = view; v; v = v->getParentView())
        if (v == up) return true;
    return false;
}

// The nearest panel with a picture above a view.
const VSTGUI::CView* panelOf(const VSTGUI::CView* view)
{
    for (const VSTGUI::CView* v = view->getParentView(); v; v = v->getParentView())
        if (v->getBackground() && !v->isTypeOf("CFrame")) return v;
    return nullptr;
}

// A caption beside a control: above or below within a label's height, at
// the left end of the control's row, or just right of it.
bool beside(const CRect& c, const CRect& k, double scale)
{
    const double across = std::min(c.right, k.right) - std::max(c.left, k.left);
    const double down = std::min(c.bottom, k.bottom) - std::max(c.top, k.top);
    const double gapY = std::max(c.top - k.bottom, k.top - c.bottom);
    if (across > 0 && gapY <= 16 * scale) return true;
    if (down < c.getHeight() / 2) return false;
    return (c.right <= k.left && k.left - c.right <= 130 * scale) ||
           (k.right <= c.left && c.left - k.right <= 8 * scale);
}

std::string where(const CRect& r)
{
    std::ostringstream s;
    s << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return s.str();
}

std::vector<std::string> clickAt(unsigned long window, double x, double y)
{
    return {"mousemove",
            "--window",
            std::to_string(window),
            std::to_string(int(x)),
            std::to_string(int(y)),
            "click",
            "1"};
}

class PageWalk : public ::testing::TestWithParam<int>
{
protected:
    void checkPage(const std::string& name)
    {
        SCOPED_TRACE(name);
        x->idleFor(60);
        Shot shot;
        ASSERT_TRUE(x->screenshot(window, shot.w, shot.h, shot.rgb));
        writePng(name, shot);

        Walk walk;
        walk.size = size;
        walk.scale = (2 + size) / 2.0;
        walk.pageHolder = editor->getMainEditFrame();
        ASSERT_NE(editor->getMainEditFrame(), nullptr);
        walk.collect(*editor->getMainEditFrame()->getFrame());

        const std::vector<int>& captioned = art::captionedPanels();
        for (size_t i = 0; i < walk.captions.size(); ++i)
        {
            const PlacedCaption& c = walk.captions[i];
            const std::string text = c.caption->text;
            const CRect panel = c.panel->getFrameRect();
            EXPECT_TRUE(c.rect.left >= panel.left && c.rect.top >= panel.top &&
                        c.rect.right <= panel.right && c.rect.bottom <= panel.bottom)
                << "\"" << text << "\" " << where(c.rect) << " leaves its panel " << where(panel);
            for (size_t j = i + 1; j < walk.captions.size(); ++j)
                EXPECT_FALSE(overlaps(c.rect, walk.captions[j].rect))
                    << "\"" << text << "\" overlaps \"" << walk.captions[j].caption->text << "\"";
            for (const VSTGUI::CView* k : walk.controls)
                EXPECT_FALSE(overlaps(c.rect, k->getFrameRect()))
                    << "\"" << text << "\" " << where(c.rect) << " lies under a control at "
                    << where(k->getFrameRect());
            // A panel drawn over part of the caption cuts it.
            for (const VSTGUI::CView* f : walk.frames)
            {
                if (f != c.panel && isAncestor(c.panel, f))
                {
                    EXPECT_FALSE(overlaps(c.rect, f->getFrameRect()))
                        << "\"" << text << "\" is cut by a panel at " << where(f->getFrameRect());
                }
            }
            EXPECT_GE(textContrast(shot, c.rect), kMinContrast)
                << "\"" << text << "\" at " << where(c.rect);
        }
        // A face belongs under its control: one drawn where no control lies
        // has drifted from the layout.
        for (const PlacedFace& f : walk.faces)
        {
            const bool onControl = std::any_of(walk.controls.begin(), walk.controls.end(),
                                               [&](const VSTGUI::CView* k) {
                                                   return isAncestor(f.panel, k) &&
                                                          sameRect(f.rect, k->getFrameRect());
                                               });
            EXPECT_TRUE(onControl)
                << "face \"" << f.face->text << "\" at " << where(f.rect) << " lies on no control";
            if (*f.face->text)
            {
                EXPECT_GE(textContrast(shot, f.rect), kMinContrast)
                    << "face \"" << f.face->text << "\"";
            }
        }
        for (const VSTGUI::CView* k : walk.controls)
        {
            if (!k->isTypeOf("CControl") || namesItself(*k, size)) continue;
            const auto* control = static_cast<const VSTGUI::CControl*>(k);
            const BindingTagEntry& entry = editor->getTagEntry(int(control->getTag()));
            if (static_cast<const VSTGUI::CView*>(entry.primary) != k && entry.secondary != control)
                continue;
            const VSTGUI::CView* panel = panelOf(k);
            if (!panel || std::find(captioned.begin(), captioned.end(), baseImage(*panel, size)) ==
                              captioned.end())
                continue;
            const CRect rect = k->getFrameRect();
            const bool hasFace =
                std::any_of(walk.faces.begin(), walk.faces.end(),
                            [&](const PlacedFace& f) {
                                return (*f.face->text || f.face->icon != art::Icon::None) &&
                                       sameRect(f.rect, rect);
                            });
            if (hasFace) continue;
            // A column heading names every control under it.
            const bool named = std::any_of(
                walk.captions.begin(), walk.captions.end(),
                [&](const PlacedCaption& c)
                {
                    if (!isAncestor(c.panel, k)) return false;
                    if (c.caption->style == art::TextStyle::Heading && c.rect.bottom <= rect.top &&
                        std::min(c.rect.right, rect.right) > std::max(c.rect.left, rect.left))
                        return true;
                    return beside(c.rect, rect, walk.scale);
                });
            EXPECT_TRUE(named) << "control " << control->getTag() << " at " << where(rect)
                               << " has no caption";
        }
    }

    double shotScale() const { return (2 + size) / 2.0; }

    // The kit's boxes grow with the editor: a message box (the setup page's
    // Open without a file chooser installed) draws its title bar and its
    // text in proportion to the size.
    void checkMessageBoxGrows(double scale)
    {
        constexpr int kStartupDialogTag = 1624;
        VSTGUI::CFrame* frame = editor->getFrame();
        ASSERT_EQ(frame->getModalView(), nullptr);
        {
            testsupport::TempDir bin;
            std::filesystem::create_symlink("/usr/bin/xdotool", bin.path() / "xdotool");
            testsupport::ScopedEnv path("PATH", bin.str());
            press(kStartupDialogTag);
            x->idleFor(300);
        }
        const auto* box = dynamic_cast<const VSTGUI::CModalBox*>(frame->getModalView());
        ASSERT_NE(box, nullptr) << "a message box is shown";
        Shot shot;
        ASSERT_TRUE(x->screenshot(window, shot.w, shot.h, shot.rgb));
        writePng("message-box", shot);
        const CRect panel = box->getPanel();
        auto at = [&](int px, int py)
        { return shot.rgb[size_t(py) * size_t(shot.w) + size_t(px)]; };
        // The title bar: the rows below the panel's edge in the bar's colour.
        const uint32_t bar = at(int(panel.left) + 3, int(panel.top) + 2);
        int barRows = 0;
        while (int(panel.top) + 1 + barRows < shot.h &&
               at(int(panel.left) + 3, int(panel.top) + 1 + barRows) == bar)
            ++barRows;
        EXPECT_GE(barRows, int(18 * scale)) << "title bar rows";
        // The title's glyphs: rows of the bar holding light ink.
        int inkRows = 0;
        for (int py = int(panel.top) + 1; py < int(panel.top) + 1 + barRows; ++py)
        {
            bool ink = false;
            for (int px = int(panel.left) + 2; px < int(panel.right) - 2 && !ink; ++px)
                ink = contrast(at(px, py), bar) > 3.0;
            inkRows += ink;
        }
        EXPECT_GE(inkRows, int(7 * scale)) << "title text rows";
        const CRect ok = box->getButtonRect(0);
        ASSERT_TRUE(
            x->xdotool(clickAt(window, ok.left + ok.getWidth() / 2, ok.top + ok.getHeight() / 2)));
        x->idleFor(100);
        EXPECT_EQ(frame->getModalView(), nullptr) << "a click on OK closes it";
    }

    void writePng(const std::string& name, const Shot& shot)
    {
        std::vector<testsupport::Rgba> pixels(shot.rgb.size());
        for (size_t i = 0; i < shot.rgb.size(); ++i)
            pixels[i] = {uint8_t(shot.rgb[i] >> 16), uint8_t(shot.rgb[i] >> 8),
                         uint8_t(shot.rgb[i]), 255};
        const std::vector<unsigned char> png =
            testsupport::makePng(shot.w, shot.h, pixels, testsupport::PngLayout::rgb8);
        const std::filesystem::path dir =
            std::filesystem::path(VELTRANA_TEST_OUTPUT_DIR) / "pagewalk";
        std::filesystem::create_directories(dir);
        static const char* const kSizes[] = {"M", "L", "XL"};
        std::ofstream out(dir / (std::string(kSizes[size]) + "-" + name + ".png"),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    // Clicks row `row` of the selector list bound to tag.
    void selectRow(int tag, int row, int rows)
    {
        const VSTGUI::CView* list = editor->getTagEntry(tag).primary;
        ASSERT_NE(list, nullptr) << "selector " << tag;
        const CRect r = list->getFrameRect();
        const double rowHeight = r.getHeight() / rows;
        ASSERT_TRUE(x->xdotool(
            clickAt(window, r.left + r.getWidth() / 2, r.top + rowHeight * (row + 0.5))));
    }

    // Clicks the middle of the control bound to tag.
    void press(int tag)
    {
        const VSTGUI::CView* control = editor->getTagEntry(tag).primary;
        ASSERT_NE(control, nullptr) << "control " << tag;
        const CRect r = control->getFrameRect();
        ASSERT_TRUE(
            x->xdotool(clickAt(window, r.left + r.getWidth() / 2, r.top + r.getHeight() / 2)));
    }

    void setHostParameter(int index, int value, int count)
    {
        effect->setParameter(effect, index, float(value) / float(count - 1));
        x->idleFor(60);
    }

    // Pages without a control of their own on the main page are chosen
    // through the editor's state, as the plug-in's commands do.
    void setEditorState(int tag, int value, int count)
    {
        static_cast<AudioEffect*>(effect->object)
            ->setParameterAutomated(tag, float(value) / float(count - 1));
        x->idleFor(60);
    }

    int size = 0;
    AEffect* effect = nullptr;
    X11Host* x = nullptr;
    SynthEditor_c* editor = nullptr;
    unsigned long window = 0;
};

TEST_P(PageWalk, EveryPageIsCaptionedTidyAndReadable)
{
    size = GetParam();
    testsupport::OwnSettings settings;
    PluginLibrary library;
    FakeHost host;
    const auto instance = testsupport::newInstance(library);
    ASSERT_NE(instance, nullptr);
    PluginInstance& plugin = *instance;
    effect = plugin.get();
    plugin.dispatch(effOpen);
    // The size is a setting: picked before the window opens, as the size menu does.
    static_cast<AudioEffect*>(effect->object)
        ->setParameterAutomated(kGuiSizeTag, float(size) / 2.0f);

    const int scale2 = 2 + size;
    X11Host host11(effect, 1056 * scale2 / 2, 680 * scale2 / 2);
    ASSERT_TRUE(host11.ready()) << "Xvfb did not start";
    x = &host11;
    ASSERT_EQ(x->openEditor(), 1);
    struct CloseFirst
    {
        X11Host& x;
        ~CloseFirst() { x.closeEditor(); }
    } closeFirst{host11};
    x->idleFor(200);
    const std::vector<unsigned long> windows = x->children();
    ASSERT_EQ(windows.size(), 1u);
    window = windows[0];
    editor = libraryEditor(effect);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->getGuiSize(), size);

    checkPage("main");
    // Each effect type in slot 1, then the other slots and the master equalizer.
    selectRow(kFxSelectTag, 0, 7);
    for (int type = 0; type < kFxTypes; ++type)
    {
        if (type == 12) continue;
        setHostParameter(kFirstFxTypeTag, type, kFxTypes);
        checkPage("fx-type-" + std::to_string(type));
    }
    selectRow(kFxSelectTag, 6, 7);
    checkPage("fx-master-eq");
    // Every modulator on each side.
    for (int row = 0; row < 9; ++row)
    {
        selectRow(kLeftModSelectTag, row, 9);
        selectRow(kRightModSelectTag, row, 9);
        checkPage("modulators-" + std::to_string(row));
    }
    // The arpeggiator's second page of steps and its information page.
    press(kArpStepPageTag);
    checkPage("arp-steps-17-32");
    press(kArpStepPageTag);
    press(kArpInfoTag);
    checkPage("arp-info");
    press(kArpInfoTag);
    // The curve pages below the oscillator panel, then the name bar's
    // parameter display.
    setEditorState(kCurveEditorTag, 2, 3);
    checkPage("curve-waveform");
    setEditorState(kCurveEditorTag, 1, 3);
    checkPage("curve-filter");
    setEditorState(kCurveEditorTag, 0, 3);
    setEditorState(kGlobalDisplayTag, 1, 2);
    checkPage("name-bar-display");
    setEditorState(kGlobalDisplayTag, 0, 2);
    // The setup page.
    press(kSetupTag);
    checkPage("setup");
    checkMessageBoxGrows(shotScale());
    // The controller page, the six file pages and the sound-identity page.
    static const char* const kPages[] = {
        "main",          "setup",       "controllers",    "banks",        "sounds",
        "load-waveform", "load-filter", "blend-waveform", "blend-filter", "sound-identity"};
    for (int page = 2; page < kEditPages; ++page)
    {
        setEditorState(kEditPageTag, page, kEditPages);
        checkPage(kPages[page]);
    }
}

std::string sizeName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 0 ? "M" : info.param == 1 ? "L" : "XL";
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageWalk, ::testing::Values(0, 1, 2), sizeName);

} // namespace
