// The editor's panels as the built plug-in places them, at sizes M, L and XL.
// Every view slot's tree (class, tag, rectangle, picture, in the order of
// creation) is written to the test's output folder, so a change meant to
// leave the layout alone can be shown to by comparing the files before and
// after.
#include "editor/CMIKnob.h"
#include "editor/CMenuKb.h"
#include "editor/TouchControls.h"
#include "editor/SynthEditor_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CControl.h"
#include "platform/gui/CParamDisplay.h"
#include "platform/gui/CViewContainer.h"
#include "support/EditorWindow.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

class PanelLayout : public ::testing::TestWithParam<int>
{
};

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
