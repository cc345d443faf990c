// EQ4_c: the flat pass from input bus to output bus.
#include "effects/EQ4_c.h"

#include "effects/StereoPass.h"

#include <cstring>

EQ4_c::EQ4_c() = default;
EQ4_c::~EQ4_c() = default;

namespace
{
void deliver(float* out, const float* in, int n, bool store)
{
    if (store)
    {
        if (out != in)
            std::memmove(out, in, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] += in[i];
}
} // namespace

void EQ4_c::renderEffect(int n)
{
    if (n <= 0 || !beginBlock())
        return;
    StereoPass pass;
    if (pass.open(*this, n))
    {
        const bool store = storesSamples();
        deliver(pass.outLeft, pass.inLeft, n, store);
        deliver(pass.outRight, pass.inRight, n, store);
        pass.close();
    }
    endBlock();
}
