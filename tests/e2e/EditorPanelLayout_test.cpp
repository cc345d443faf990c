// The editor's panels as the built plug-in places them, at sizes M, L and XL.
// Each panel table is walked once over every frame it fills: each row is a
// control in its frame, bound to a tag the editor has, inside the frame and
// clear of the other table controls there; no tag twice in a frame. Every view
// slot's tree (class, tag, rectangle, picture, in the order of creation) is
// written to the test's output folder, so a change meant to leave the layout
// alone can be shown to by comparing the files before and after.
#include "editor/CMIKnob.h"
#include "editor/CMenuKb.h"
#include "editor/TouchControls.h"
#include "editor/EffectPanelTable.h"
#include "editor/PanelTable.h"
#include "editor/SynthEditor_c.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CControl.h"
#include "platform/gui/CParamDisplay.h"
#include "platform/gui/CViewContainer.h"
#include "support/EditorWindow.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace
{

using testsupport::EditorWindow;

const char* const kSizeNames[] = {"M", "L", "XL"};

std::string className(const VSTGUI::CView& view)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(view).name();
}

// One line per view, children indented under their container: class, tag,
// rectangle in the parent and in the window, picture, a knob's strip,
// travel and direction, a text's colour, a rate menu's knob and the command
// a touch control posts.
void dumpView(const VSTGUI::CView& view, int depth, std::ostringstream& out)
{
    out << std::string(size_t(depth) * 2, ' ') << className(view);
    if (auto* control = dynamic_cast<const VSTGUI::CControl*>(&view))
        out << " tag=" << control->getTag();
    const VSTGUI::CRect& r = view.getViewSize();
    const VSTGUI::CRect a = view.getFrameRect();
    out << " rect=(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ") at=("
        << a.left << "," << a.top << "," << a.right << "," << a.bottom << ")";
    if (const VSTGUI::CBitmap* b = view.getDumpBitmap()) out << " bitmap=" << b->getResourceId();
    if (auto* knob = dynamic_cast<const CMIKnob*>(&view))
    {
        if (const VSTGUI::CBitmap* b = knob->getBitmap()) out << " strip=" << b->getResourceId();
        out << " pictures=" << knob->getFrameCount() << " drag=" << knob->getDragRange()
            << (knob->isInverted() ? " inverted" : "");
    }
    if (auto* text = dynamic_cast<const VSTGUI::CParamDisplay*>(&view))
    {
        const VSTGUI::CColor& c = text->getFontColor();
        out << " ink=" << int(c.red) << "." << int(c.green) << "." << int(c.blue) << "."
            << int(c.alpha);
    }
    if (auto* rate = dynamic_cast<const CMenuFreq*>(&view)) out << " knob=" << rate->getCompanion();
    auto command = [&out](const std::array<int32_t, 3>& c)
    { out << " command=" << c[0] << "," << c[1] << "," << c[2]; };
    if (auto* touch = dynamic_cast<const CTouchAreaKb*>(&view)) command(touch->getCommand());
    if (auto* touch = dynamic_cast<const CTouchOnOff*>(&view)) command(touch->getCommand());
    out << (view.isAttached() ? "" : " detached") << "\n";
    if (view.isContainer())
    {
        const auto& box = static_cast<const VSTGUI::CViewContainer&>(view);
        for (int i = 0; i < box.getNbViews(); ++i)
            if (const VSTGUI::CView* child = box.getView(i)) dumpView(*child, depth + 1, out);
    }
}

EditorWindow::Setup atSize(int size)
{
    EditorWindow::Setup setup;
    setup.guiSize = size;
    setup.width = 1056 * (2 + size) / 2;
    setup.height = 680 * (2 + size) / 2;
    return setup;
}

// The two overlaps of the setup page's layout, lower tag first: its
// invisible close zone reaches under the start of the version line (a text
// that takes no clicks), and the tuning file's path runs under its open button.
constexpr std::pair<int, int> kLaidOutOverlaps[] = {{1240, 1472}, {1485, 1486}};

bool laidOutOverlap(int tag, int otherTag)
{
    const std::pair<int, int> pair = std::minmax(tag, otherTag);
    return std::find(std::begin(kLaidOutOverlaps), std::end(kLaidOutOverlaps), pair) !=
           std::end(kLaidOutOverlaps);
}

bool overlaps(const VSTGUI::CRect& a, const VSTGUI::CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// One table row as placed: the frame it names, its tag, and whether the
// editor's binding table holds it (an effect knob's edit binds it apart).
struct Row
{
    std::string panel;
    int view;
    int tag;
    bool inBindingTable;
};

std::vector<Row> everyRow()
{
    std::vector<Row> rows;
    for (const panel::Panel& p : panel::kPanels)
        for (int i = 0; i < p.instances; ++i)
            for (int r = 0; r < p.count; ++r)
            {
                const panel::Control& c = p.rows[r];
                const std::string name = std::string(p.name) + " " + std::to_string(i);
                const int view = c.view ? c.view + i : p.firstView + i;
                rows.push_back({name, view, panel::tagOf(c.tag, i) + p.tagShift, true});
                if (c.kind == panel::Kind::SyncMenu)
                {
                    EXPECT_TRUE(std::any_of(p.rows, p.rows + p.count,
                                            [&](const panel::Control& k)
                                            { return tagOf(k.tag, 0) == tagOf(c.linked, 0); }))
                        << name << ": a rate menu's knob is in its panel";
                }
            }
    constexpr int kSlotTag = 491, kSlotBlock = 117;
    for (const fxpanel::Panel& p : fxpanel::kPanels)
        for (int s = 0; s < panel::kEffectSlots; ++s)
            for (int r = 0; r < p.count; ++r)
            {
                const fxpanel::Place& place = p.places[r];
                const std::string name = std::string(p.name) + " " + std::to_string(s);
                const int first = kSlotTag + kSlotBlock * s;
                rows.push_back({name, p.firstViewTag + s, first + place.tagOffset, false});
                if (place.kind == fxpanel::Kind::TimedKnob)
                    rows.push_back({name, p.firstViewTag + s, first + place.extra, true});
            }
    for (const fxpanel::WetFrame& wet : fxpanel::kWetFrames)
        for (int s = 0; s < panel::kEffectSlots; ++s)
            rows.push_back({"wet frame", wet.firstViewTag + s,
                            kSlotTag + kSlotBlock * s + wet.knobOffset, true});
    constexpr int kMasterEqView = 88;
    for (const fxpanel::MasterPlace& m : fxpanel::kMasterEq)
        rows.push_back({"master EQ", kMasterEqView, m.tag, false});
    return rows;
}

class PanelLayout : public ::testing::TestWithParam<int>
{
};

TEST_P(PanelLayout, EveryTableRowIsABoundControlInsideItsFrame)
{
    const int size = GetParam();
    EditorWindow w(atSize(size));
    ASSERT_TRUE(w.ready()) << "Xvfb did not start";
    SynthEditor_c* editor = w.editor();
    ASSERT_NE(editor, nullptr);

    std::map<std::pair<int, int>, std::string> seen;                         // (view, tag) -> panel
    std::map<int, std::vector<std::pair<const VSTGUI::CView*, int>>> placed; // by view
    for (const Row& row : everyRow())
    {
        SCOPED_TRACE(row.panel + ", tag " + std::to_string(row.tag));
        const auto [at, fresh] = seen.emplace(std::make_pair(row.view, row.tag), row.panel);
        EXPECT_TRUE(fresh) << "the tag is in view " << row.view << " twice, also from "
                           << at->second;
        ASSERT_GE(row.tag, 0);
        ASSERT_LT(row.tag, VeltranaEditor_c::kTags) << "no such parameter or editor tag";
        const VSTGUI::CViewContainer* frame = editor->getView(row.view);
        ASSERT_NE(frame, nullptr) << "view " << row.view;
        const VSTGUI::CView* control = nullptr;
        for (int i = 0; i < frame->getNbViews() && !control; ++i)
        {
            auto* c = dynamic_cast<const VSTGUI::CControl*>(frame->getView(i));
            if (c && c->getTag() == row.tag && !c->isTypeOf("CLabelKb")) control = c;
        }
        ASSERT_NE(control, nullptr) << "no control of the tag in view " << row.view;
        if (row.inBindingTable)
        {
            const BindingTagEntry& entry = editor->getTagEntry(row.tag);
            EXPECT_TRUE(static_cast<const VSTGUI::CView*>(entry.primary) == control ||
                        static_cast<const VSTGUI::CView*>(entry.secondary) == control)
                << "the control is not bound to its tag";
        }
        const VSTGUI::CRect r = control->getViewSize();
        const VSTGUI::CRect& box = frame->getViewSize();
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= box.getWidth() &&
                    r.bottom <= box.getHeight())
            << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom
            << ") leaves view " << row.view << " of " << box.getWidth() << " x " << box.getHeight();
        for (const auto& [other, otherTag] : placed[row.view])
            EXPECT_TRUE(laidOutOverlap(row.tag, otherTag) || !overlaps(r, other->getViewSize()))
                << "overlaps the control of tag " << otherTag << " in view " << row.view;
        placed[row.view].push_back({control, row.tag});
    }
}

TEST_P(PanelLayout, EveryViewSlotIsWrittenOut)
{
    const int size = GetParam();
    EditorWindow w(atSize(size));
    ASSERT_TRUE(w.ready()) << "Xvfb did not start";
    SynthEditor_c* editor = w.editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->getGuiSize(), size);

    std::ostringstream dump;
    int slots = 0;
    for (int v = 1; v < SynthEditor_c::kViewSlots; ++v)
        if (const VSTGUI::CView* view = editor->getView(v))
        {
            dump << "view " << v << "\n";
            dumpView(*view, 0, dump);
            ++slots;
        }
    EXPECT_GT(slots, 200) << "the layout's frames are built";
    const std::filesystem::path dir = std::filesystem::path(VELTRANA_TEST_OUTPUT_DIR) / "layout";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (std::string(kSizeNames[size]) + ".txt")) << dump.str();
}

std::string sizeName(const ::testing::TestParamInfo<int>& info)
{
    return kSizeNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelLayout, ::testing::Values(0, 1, 2), sizeName);

} // namespace
