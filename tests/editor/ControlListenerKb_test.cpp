/*
 * Checks that a listener overriding only valueChanged can take the additional notifications
 * without effect, and that its default coordinate scaling returns the number it was given,
 * negative ones included.
 */
#include "editor/CControlListenerKb.h"

#include <gtest/gtest.h>

namespace
{

class PlainListener : public CControlListenerKb
{
public:
    void valueChanged(VSTGUI::CControl*) override { ++changes; }
    int changes = 0;
};

TEST(ControlListenerKb, TheAdditionsDoNothingUnlessOverridden)
{
    PlainListener listener;
    CControlListenerKb& base = listener;
    base.controlTouched(nullptr, true);
    base.controlReleased(nullptr);
    base.controlCommand(nullptr, 3);
    base.hovered(nullptr, VSTGUI::CPoint(1, 2));
    EXPECT_EQ(base.scaleCoordinate(-7), -7);
    EXPECT_EQ(base.scaleCoordinate(33), 33);
    // Still zero, so none of the calls above was passed on to valueChanged.
    EXPECT_EQ(listener.changes, 0);
}

} // namespace
