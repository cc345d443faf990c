// The file pages, the preset stepping buttons and the save-sound button.
#include "editor/VeltranaEditor_c.h"

void VeltranaEditor_c::seamBuildFilePages() {}
