#include "editor/SynthEditor_c.h"

bool SynthEditor_c::onWheel(float)
{
    return false;
}
