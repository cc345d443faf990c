// The parameter binding's pieces: one entry per control tag (a tag is the
// index of the parameter the control edits first), and `Edit`, a listener of
// its own that binds one control and an optional value label to one
// parameter. The editor's binding operations are in SynthEditor_c and
// SynthEditorBinding.cpp. User-interface thread only.
#pragma once

#include "editor/CControlListenerKb.h"
#include "platform/gui/CColor.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CRect.h"

#include <cstdint>

class CControlKb;
class Synth;

namespace VSTGUI
{
class CControl;
class CViewContainer;
} // namespace VSTGUI

// What is bound to a tag. The controls belong to their containers.
struct BindingTagEntry
{
    // Type codes the control factory sets.
    static constexpr int kNone = 0;
    static constexpr int kPlain = 2;         // primary, bindControlType2
    static constexpr int kStateButton = 5;   // primary
    static constexpr int kRadioButton = 7;   // primary
    static constexpr int kOptionMenu = 9;    // secondary
    static constexpr int kProgramMenu = 10;  // secondary
    static constexpr int kValueDisplay = 11; // primary
    static constexpr int kPlusMinus = 12;    // primary
    static constexpr int kDepthDisplay = 13; // primary
    static constexpr int kLevelMeter = 16;   // secondary
    static constexpr int kTextField = 17;    // secondary

    CControlKb* primary = nullptr;         // bound through its sub-value entries
    VSTGUI::CControl* secondary = nullptr; // bound as a whole
    int type = kNone;
};

class Edit : public CControlListenerKb
{
public:
    static constexpr const char* kNoText = "- - -";

    Edit() = default;
    ~Edit() override = default;

    // Nothing without a control or a plug-in.
    void bind(CControlKb* newControl, int newParameter, Synth* newSynth,
              VSTGUI::CViewContainer* container);
    void attach(VSTGUI::CViewContainer* container, CControlKb* newControl);
    // A label centred on (x, y), not reacting to the mouse, in the given font
    // (the editor's font of the GUI size; the kit's small font without one).
    void addLabel(VSTGUI::CViewContainer* container, int x, int y, int w, int h,
                  const VSTGUI::CColor& colour, int alignment, VSTGUI::CFontDesc* font = nullptr);
    void update(float x);
    void apply(float x);
    // The editor closes: the next layout binds the control again.
    void clearControls()
    {
        control = nullptr;
        label = nullptr;
    }

    void valueChanged(VSTGUI::CControl* changed) override;
    void controlTouched(VSTGUI::CControl* touched, bool rightButton) override;
    void controlReleased(VSTGUI::CControl* released) override;

    int getParameter() const { return parameter; }
    CControlKb* getControl() const { return control; }
    CControlKb* getLabel() const { return label; }
    Synth* getSynth() const { return synth; }

private:
    int32_t parameter = -1;
    CControlKb* control = nullptr;
    CControlKb* label = nullptr;
    Synth* synth = nullptr;
};
