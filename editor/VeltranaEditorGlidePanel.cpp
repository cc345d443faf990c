// The glide panel's controls.
#include "editor/VeltranaEditor_c.h"

void VeltranaEditor_c::seamBuildGlidePanel(CModulFrameKb* glideFrame) { (void)glideFrame; }
