// The whole editor through the product's AEffect, offscreen, at GUI sizes 0,
// 1 and 2 and on each of its ten pages: the same views at every size, each
// at its scaled place and size and inside its container, each page showing
// its own frame, and every knob and on/off button showing the picture its
// parameter's value selects.
#include "ProductEditorRig.h"

#include "editor/ButtonsKb.h"
#include "editor/CMIKnob.h"

#include <cairo.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

using testsupport::ProductEditorRig;
using VSTGUI::CRect;
using VSTGUI::CView;
using VSTGUI::CViewContainer;

constexpr int kMainEditView = 265;
constexpr int kPageFrames[10] = {1, 2, 4, 6, 7, 10, 11, 12, 13, 5};

struct Entry
{
    std::string cls;
    int tag;       // control tag, or view tag of a named frame
    int container; // view tag of the holding frame
    CRect rect;    // in the container
};

int scaled(int v, int size)
{
    return size == 1 ? v * 3 / 2 : size == 2 ? v * 2 : v;
}

struct WholeEditor : ProductEditorRig
{
    std::map<const CView*, int> viewTags() const
    {
        std::map<const CView*, int> tags;
        for (int t = 1; t < VeltranaEditor_c::kViewSlots; ++t)
            if (view(t)) tags[view(t)] = t;
        return tags;
    }
    // Every child of every named frame, frame by frame, in order.
    std::vector<Entry> entries() const
    {
        const std::map<const CView*, int> tags = viewTags();
        std::vector<Entry> out;
        for (int t = 1; t < VeltranaEditor_c::kViewSlots; ++t)
        {
            CModulFrameKb* frame = view(t);
            if (!frame) continue;
            for (int i = 0; i < frame->getNbViews(); ++i)
            {
                CView* child = frame->getView(i);
                const auto named = tags.find(child);
                int tag = -1;
                if (named != tags.end())
                    tag = named->second;
                else if (auto* control = dynamic_cast<VSTGUI::CControl*>(child))
                    tag = control->getTag();
                out.push_back({typeid(*child).name(), tag, t, child->getViewSize()});
            }
        }
        return out;
    }
    // The picture a control shows, against the window's pixels: every opaque
    // pixel of the picture must appear in the window.
    void expectPicture(const CControlKb& control, VSTGUI::CBitmap* bitmap, int pictures,
                       bool sideBySide, const std::string& what)
    {
        cairo_surface_t* surface = bitmap ? bitmap->getSurface() : nullptr;
        if (!surface || pictures < 1) return;
        float v = plugin->getParameter(control.getTag());
        if (control.isInverted()) v = 1.0f - v;
        const int index = int(v * float(pictures - 1) + 0.001f);
        const CRect r = control.getFrameRect();
        const int w = int(r.width()), h = int(r.height());
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const int sw = cairo_image_surface_get_width(surface),
                  sh = cairo_image_surface_get_height(surface);
        // Sized from its picture.
        EXPECT_EQ(w, sideBySide ? sw / pictures : sw) << what << " tag " << control.getTag();
        EXPECT_EQ(h, sideBySide ? sh : sh / pictures) << what << " tag " << control.getTag();
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int px = x + (sideBySide ? index * w : 0),
                          py = y + (sideBySide ? 0 : index * h);
                if (px >= sw || py >= sh) continue;
                const uint32_t p = *reinterpret_cast<const uint32_t*>(data + py * stride + px * 4);
                if ((p >> 24) != 0xff) continue;
                wrong += screen->pixel(int(r.left) + x, int(r.top) + y) != p;
            }
        EXPECT_EQ(wrong, 0) << what << " tag " << control.getTag() << " picture " << index;
        ++picturesChecked;
    }
    int picturesChecked = 0;
    void checkPictures(CViewContainer* container, const std::string& where)
    {
        for (int i = 0; i < container->getNbViews(); ++i)
        {
            CView* child = container->getView(i);
            if (auto* inner = dynamic_cast<CViewContainer*>(child))
                checkPictures(inner, where);
            else if (auto* knob = dynamic_cast<CMIKnob*>(child))
                expectPicture(*knob, knob->getBitmap(), knob->getFrameCount(),
                              knob->getOrientation() == 1, where + " knob");
            else if (child && typeid(*child) == typeid(COnOffButtonKb))
            {
                auto* button = static_cast<COnOffButtonKb*>(child);
                expectPicture(*button, button->getBitmap(), button->getStateCount(), false,
                              where + " button");
            }
        }
    }
};

TEST_F(WholeEditor, EverySizeShowsTheSameViewsScaledOnEveryPage)
{
    std::vector<Entry> base;
    for (int size : {0, 1, 2})
    {
        SCOPED_TRACE("size " + std::to_string(size));
        openEditor(size);
        const std::vector<Entry> now = entries();
        if (size == 0) base = now;
        ASSERT_EQ(now.size(), base.size());
        for (size_t i = 0; i < now.size(); ++i)
        {
            const Entry& e = now[i];
            const Entry& b = base[i];
            const std::string what =
                e.cls + " tag " + std::to_string(e.tag) + " in " + std::to_string(e.container);
            ASSERT_EQ(e.cls, b.cls) << what;
            ASSERT_EQ(e.tag, b.tag) << what;
            ASSERT_EQ(e.container, b.container) << what;
            // The scaled base place; the matrix rows sit 2 base pixels lower at size 1.
            const int left0 = int(b.rect.left), top0 = int(b.rect.top);
            EXPECT_NEAR(e.rect.left, scaled(left0, size), 1) << what;
            // The controller source menus' base y is 160 plus the scaled 2.
            // (the page arrows are not rows and keep their place).
            const bool matrixRow = size == 1 && (e.container == 16 || e.container == 17) &&
                                   e.tag != 1618 && e.tag != 1619;
            const bool sourceMenu = e.container == 2 && (e.tag == 1475 || e.tag == 1476);
            const int top = sourceMenu ? 160 + scaled(2, size) : top0 + (matrixRow ? 2 : 0);
            EXPECT_NEAR(e.rect.top, scaled(top, size), 1) << what;
            // Sizes scale with the place, whether given or taken from a picture.
            EXPECT_NEAR(e.rect.width(), scaled(int(b.rect.width()), size), 1) << what;
            EXPECT_NEAR(e.rect.height(), scaled(int(b.rect.height()), size), 1) << what;
            // Inside its container.
            const CRect box = view(e.container)->getViewSize();
            EXPECT_GE(e.rect.left, 0) << what;
            EXPECT_GE(e.rect.top, 0) << what;
            EXPECT_LE(e.rect.right, box.width()) << what;
            EXPECT_LE(e.rect.bottom, box.height()) << what;
        }
        for (int page = 0; page < 10; ++page)
        {
            SCOPED_TRACE("page " + std::to_string(page));
            setTag(VeltranaEditor_c::kEditPageTag, page);
            idle();
            CModulFrameKb* mainEdit = view(kMainEditView);
            ASSERT_NE(mainEdit, nullptr);
            int pages = 0;
            for (int p : kPageFrames)
                pages += mainEdit->isChild(view(p));
            EXPECT_EQ(pages, 1);
            EXPECT_TRUE(mainEdit->isChild(view(kPageFrames[page])));
            checkPictures(mainEdit, "page " + std::to_string(page));
        }
        setTag(VeltranaEditor_c::kEditPageTag, 0);
        closeEditor();
    }
    EXPECT_GT(picturesChecked, 30);
}

} // namespace
