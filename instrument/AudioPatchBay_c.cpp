// Audio routes: storing without duplicates, firing to a row's modules,
// conditional evaluation per index.
#include "instrument/AudioPatchBay_c.h"

#include "core/Part_c.h"

#include <new>

// Keeps audio routes in two fixed tables and hands a route's buffer pair to the modules of one
// row. setListenerGroups must come before addRoute: until both tables exist and rows are set,
// adding, evaluating and firing return without effect, so a capacity of 0 for either table
// disables the whole object. addRoute files a route and fires an unconditional one at once;
// conditional ones wait for evaluate, which goes by index, or refreshListener, which goes by
// module.
AudioPatchBay_c::AudioPatchBay_c(int unconditionalCapacity, int conditionalCapacity)
{
    const int capacities[2] = {unconditionalCapacity, conditionalCapacity};
    for (int t = 0; t < 2; ++t)
    {
        if (capacities[t] <= 0) continue;
        routes_[t].reset(new (std::nothrow) Route[static_cast<size_t>(capacities[t])]);
        // A failed allocation leaves the capacity at 0, which setListenerGroups then sees as a
        // missing table.
        capacity_[t] = routes_[t] ? capacities[t] : 0;
    }
}

AudioPatchBay_c::~AudioPatchBay_c() = default;

void AudioPatchBay_c::setListenerGroups(const ListenerRow* rows, int rowCount)
{
    rows_ = rows;
    rowCount_ = rows ? rowCount : 0;
    valid_ = routes_[kUnconditional] && routes_[kConditional] && rows_ && rowCount_ > 0;
}

const AudioPatchBay_c::Route* AudioPatchBay_c::getRoute(Table table, int i) const
{
    return i >= 0 && i < count_[table] ? &routes_[table][i] : nullptr;
}

// A route is a duplicate when row, first buffer, module and parameter test agree and the index
// ranges overlap; label and second buffer do not count. Ranges 0..3 and 4..7 are both kept, since
// 3 >= 4 fails, and two unconditional routes overlap at -1.
void AudioPatchBay_c::storeRoute(Table table, const Route& route)
{
    if (!valid_ || count_[table] >= capacity_[table]) return;
    for (int i = 0; i < count_[table]; ++i)
    {
        const Route& old = routes_[table][i];
        if (old.row == route.row && old.bufferA == route.bufferA && old.module == route.module &&
            old.paramIndex == route.paramIndex && old.paramValue == route.paramValue &&
            route.indexHigh >= old.indexLow && old.indexHigh >= route.indexLow)
            return;
    }
    routes_[table][count_[table]++] = route;
}

void AudioPatchBay_c::addRoute(const char* label, int row, int indexLow, int indexHigh,
                               InBuffer2_c* bufferA, InBuffer2_c* bufferB, Part_c* module,
                               int paramIndex, int paramValue)
{
    if (!valid_) return;
    Route route;
    route.label = label;
    route.row = row;
    route.bufferA = bufferA;
    route.bufferB = bufferB;
    route.indexLow = static_cast<int16_t>(indexLow);
    route.indexHigh = static_cast<int16_t>(indexHigh);
    route.module = module;
    route.paramIndex = static_cast<int16_t>(paramIndex);
    route.paramValue = static_cast<int16_t>(paramValue);
    const bool unconditional =
        route.indexLow == -1 && route.indexHigh == -1 && route.paramIndex == -1;
    const Table table = unconditional ? kUnconditional : kConditional;
    if (count_[table] >= capacity_[table]) return;
    const int before = count_[table];
    storeRoute(table, route);
    // The count shows whether storeRoute took the route; a duplicate leaves it unchanged and is
    // not fired a second time.
    if (unconditional && count_[table] > before) fire(table, -1, count_[table] - 1);
}

void AudioPatchBay_c::addRouteAnyRange(const char* label, int row, InBuffer2_c* bufferA,
                                       InBuffer2_c* bufferB, Part_c* module, int paramIndex,
                                       int paramValue)
{
    addRoute(label, row, -1, -1, bufferA, bufferB, module, paramIndex, paramValue);
}

bool AudioPatchBay_c::holds(const Route& route, int k) const
{
    // A route that tests a parameter but names no module never holds.
    const bool paramHolds =
        route.paramIndex == -1 ||
        (route.module && route.module->getInt(k, route.paramIndex) == route.paramValue);
    // A low end of -1 accepts every index, whatever the high end says.
    const bool indexHolds = route.indexLow == -1 || (route.indexLow <= k && k <= route.indexHigh);
    return paramHolds && indexHolds;
}

void AudioPatchBay_c::evaluate(int k)
{
    if (!valid_) return;
    for (int i = 0; i < count_[kConditional]; ++i)
        if (holds(routes_[kConditional][i], k)) fire(kConditional, k, i);
}

bool AudioPatchBay_c::rowListed(int row, const Part_c* module) const
{
    if (row < 0 || row >= rowCount_) return false;
    const ListenerRow& r = rows_[row];
    for (int i = 0; i < r.count; ++i)
        if (r.modules[i] == module) return true;
    return false;
}

void AudioPatchBay_c::refreshListener(Part_c* module, int k)
{
    if (!valid_ || !module) return;
    for (int i = 0; i < count_[kConditional]; ++i)
    {
        const Route& route = routes_[kConditional][i];
        if (holds(route, k) && rowListed(route.row, module))
        {
            module->setPendingSideBuffersFor(k, route.bufferA, route.bufferB);
            return;
        }
    }
}

// Both kinds of route end here. An index of -1 takes the call without an index, which is how
// addRoute fires unconditional routes; null modules in a row are skipped.
void AudioPatchBay_c::fire(Table table, int k, int route)
{
    if (!valid_ || route < 0 || route >= count_[table]) return;
    const Route& r = routes_[table][route];
    if (r.row < 0 || r.row >= rowCount_) return;
    const ListenerRow& row = rows_[r.row];
    for (int i = row.count - 1; i >= 0; --i)
    {
        Part_c* m = row.modules[i];
        if (!m) continue;
        if (k == -1)
            m->setPendingSideBuffers(r.bufferA, r.bufferB);
        else
            m->setPendingSideBuffersFor(k, r.bufferA, r.bufferB);
    }
}
