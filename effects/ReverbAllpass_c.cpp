// ReverbAllpass_c: its line at a rate.
#include "effects/ReverbAllpass_c.h"

bool ReverbAllpass_c::setSampleRate(float rateHz)
{
    if (!allocate(rateHz)) return false;
    clear();
    return true;
}
