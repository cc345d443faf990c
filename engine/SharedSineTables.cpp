// Shared sine tables. Table 1 is sin(2 pi n / 2048) in double precision; table
// k takes entry (k n) mod 2048 of table 1, so every table is exact to the
// float and holds a whole number of cycles. Holders come and go on the
// user-interface thread, but two plug-in instances may be built on different
// threads, so building and freeing are serialised by a mutex.
#include "engine/SharedSineTables.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>

namespace
{

std::mutex gMutex;
int gHolders = 0;               // guarded by gMutex
std::unique_ptr<float[]> gData; // kTables x kStride floats, or null

} // namespace

bool SharedSineTables::acquire()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gHolders++ == 0)
    {
        gData.reset(new (std::nothrow) float[static_cast<std::size_t>(kTables) * kStride]);
        if (gData)
        {
            float* first = gData.get();
            const double step = 2.0 * std::numbers::pi / kLength;
            for (int n = 0; n < kLength; ++n)
                first[n] = static_cast<float>(std::sin(n * step));
            for (int k = kTables; k >= 1; --k)
            {
                float* t = first + static_cast<std::size_t>(k - 1) * kStride;
                for (int n = 0; n < kStride; ++n)
                    t[n] = first[(k * n) % kLength];
            }
        }
    }
    return gData != nullptr;
}

void SharedSineTables::release()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gHolders > 0 && --gHolders == 0) gData.reset();
}

const float* SharedSineTables::table(int k)
{
    if (!gData || k < 1 || k > kTables) return nullptr;
    return gData.get() + static_cast<std::size_t>(k - 1) * kStride;
}

int SharedSineTables::holders()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gHolders;
}

std::size_t SharedSineTables::bytesHeld()
{
    return gData ? sizeof(float) * static_cast<std::size_t>(kTables) * kStride : 0;
}
