// The main page's panels: oscillators and filters, the two curve edit pages,
// the modulation page with envelopes, LFOs, matrix, arpeggiator and effects.
#include "editor/VeltranaEditor_c.h"

void VeltranaEditor_c::buildEditPages()
{
    createEditPageFrames();
    buildOscillatorPanels();
    buildProfileEditPage(getView(30));
    buildFilterCurveEditPage(getView(31));
    buildEnvelopePanels();
    buildLfoPanels();
    buildModulatorSelectors();
    buildArpeggiatorPages();
    buildEffectSlots();
    // No group exists yet; the open's full refresh applies them.
    updateControlGroups(-1);
}
