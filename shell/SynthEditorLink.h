// What the plug-in object asks of its editor. Declared here so the shell and
// the product reach the editor without its headers; the editor implements it
// and registers itself with its plug-in while it lives. queueParameterUpdate,
// requestFullRefresh, updateControlGroups and releaseControls may be called
// from any thread; the rest from the user-interface side.
#pragma once

class EditPattern_c;

class SynthEditorLink
{
public:
    virtual ~SynthEditorLink() = default;

    virtual void queueParameterUpdate(int tag, bool immediate) = 0;
    virtual void requestFullRefresh() = 0;
    // -1: every group.
    virtual void updateControlGroups(int parameter) = 0;
    virtual void releaseControls() = 0;
    virtual int getGuiSize() const = 0;
    // The editor's page switch.
    virtual void swapMainFrames() = 0;
    // The window takes this GUI size at the editor's next idle call.
    virtual void requestGuiSize(int size) = 0;
    virtual void onCurrentPartChanged() = 0;

    // The two level-bar editors of the curve pages: the harmonic profile's
    // for a selector of 0 or more, the filter curve's below 0. Each acts on
    // the sliders the open window holds and does nothing without them.
    virtual void setRangeSlidersFullRange(bool on) { (void)on; }
    virtual void setRangeSliderZoom(int selector, float zoom, float position)
    {
        (void)selector, (void)zoom, (void)position;
    }
    virtual void setRangeSliderPattern(int selector, const EditPattern_c& pattern)
    {
        (void)selector, (void)pattern;
    }
    virtual void setRangeSlidersCurve(float x) { (void)x; }
    virtual void resetRangeSliders() {}
    // The step under the point (as the slider's hover gives it) of the
    // slider of that tag; -1 without one.
    virtual int rangeSliderStepAt(int tag, double x, double y)
    {
        (void)tag, (void)x, (void)y;
        return -1;
    }
    // Which of the layout's rows are usable follows the plug-in's data: the
    // editor switches their controls on or off again.
    virtual void updateControlEnables() {}

    // The matrix rows' colours after the slots' use may have changed, and
    // the destination menus' entries after a slot's effect type changed.
    // User-interface side; nothing while the window has no matrix rows.
    virtual void refreshMatrixRows() {}
    virtual void refreshMatrixDestinationMenus() {}
};
