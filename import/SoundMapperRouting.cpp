// Generators, filters and their routing: every used generator-to-filter
// connection of a Brunholt sound becomes one oscillator-and-filter pair of
// this instrument (a route), and the generator's and filter's settings of the
// patch globals are copied into that pair. Routes 4..7 of the table have no
// pair; every step looks at the first four only.
#include "import/ImportSourceModel.h"

#include "engine/GenVeltrana_c.h"
#include "engine/VeltranaTone_c.h"
#include "services/String_c.h"
#include "shell/Parameter_c.h"

#include <cmath>

namespace
{

using G = GenVeltrana_c;
using B = BrunholtGlo_c;

constexpr float kAudibleGain = 0.0001f;

bool containsNoCase(const std::string& text, const char* needle)
{
    return String_c(text).contains(needle, false);
}

const char* oscillatorEntry(int route)
{
    static const char* const kEntries[] = {"OSC 1", "OSC 2", "OSC 3", "OSC 4"};
    return kEntries[route & 3];
}

} // namespace

int ImportSourceModel::balanceToVolumeOffset(int balance, int filter)
{
    const double share = (filter == 0 ? 100 - balance : 100 + balance) * 0.01;
    if (!(share > 0.0)) return kSilentVolume;
    return static_cast<int>(100.0 * std::log10(share) + 0.25);
}

int ImportSourceModel::volumeToPerMille(int volume)
{
    return static_cast<int>(1000.0 * std::pow(1.0233738, volume) + 0.25);
}

int ImportSourceModel::generatorRoute(int g, int n) const
{
    for (int r = 0; r < kMappedRoutes; ++r)
        if (routeGenerator[static_cast<size_t>(r)] == g && n-- == 0) return r;
    return -1;
}

int ImportSourceModel::filterRoute(int v, int n) const
{
    for (int r = 0; r < kMappedRoutes; ++r)
        if (routeFilter[static_cast<size_t>(r)] == v && n-- == 0) return r;
    return -1;
}

void ImportSourceModel::buildRouteTable(int)
{
    routeGenerator.fill(kNoRoute);
    routeFilter.fill(kNoRoute);
    for (int g = 0; g < kGenerators; ++g)
    {
        const int at = B::kGenStride * g;
        generatorOn[static_cast<size_t>(g)] =
            !containsNoCase(gloText(B::kFirstGenType + at), "audio") && gloOn(B::kFirstGenOn + at);
    }
    int n = 0;
    bool tooMany = false;
    auto append = [&](int g, int v)
    {
        if (n >= kRoutes)
        {
            tooMany = true;
            return;
        }
        routeGenerator[static_cast<size_t>(n)] = g;
        routeFilter[static_cast<size_t>(n)] = v;
        ++n;
    };
    for (int g = 0; g < kGenerators; ++g)
    {
        if (!generatorOn[static_cast<size_t>(g)]) continue;
        switch (gloInt(B::kFirstGenRoute + B::kGenStride * g))
        {
        case 0:
            append(g, 0);
            break;
        case 1:
            append(g, 1);
            break;
        case 2:
            append(g, 0);
            append(g, 1);
            writeMapperLog("Manual Check: Osc routing to two filters ...");
            break;
        case 3:
        case 4:
            append(g, 0);
            break;
        default:
            break;
        }
    }
    if (n > kMappedRoutes || tooMany)
        writeMapperLog("Too complex Gen Fil Routing to map. Mapping unsuccessful.");
}

void ImportSourceModel::switchRoutedOscillatorsOn(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    for (int r = 0; r < kMappedRoutes; ++r)
    {
        const int g = routeGenerator[static_cast<size_t>(r)];
        if (g >= 0) gen.setBool(part, G::kOscOn + r, generatorOn[static_cast<size_t>(g)]);
    }
}

void ImportSourceModel::setOscillatorCrossMod(int part, int route, int sourceRoute, bool frequency,
                                              int amount)
{
    GenVeltrana_c& gen = targetVoice->generator();
    gen.setText(part, G::kOscXMod1Type + route, frequency ? " FM " : " AM ");
    gen.setText(part, G::kOscXMod1Src + route, oscillatorEntry(sourceRoute));
    gen.setInt(part, G::kOscXMod1Amt + route, amount);
}

void ImportSourceModel::setFilterCrossMod(int part, int route, int sourceRoute, int amount)
{
    GenVeltrana_c& gen = targetVoice->generator();
    gen.setText(part, G::kFilXMod1Type + route, " FM ");
    gen.setText(part, G::kFilXMod1Src + route, oscillatorEntry(sourceRoute));
    gen.setInt(part, G::kFilXMod1Amt + route, amount);
}

bool ImportSourceModel::mapGenerators(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    for (int g = 0; g < kGenerators; ++g)
    {
        const size_t gi = static_cast<size_t>(g);
        const int at = B::kGenStride * g;
        const std::string type = gloText(B::kFirstGenType + at);
        int kind = kUnknownKind;
        if (containsNoCase(type, "analog")) kind = 0;
        if (containsNoCase(type, "digital")) kind = 1;
        if (containsNoCase(type, "noise")) kind = 2;
        generatorKind[gi] = kind;
        if (!generatorOn[gi])
        {
            generatorToBoth[gi] = false;
            continue;
        }
        const int route = gloInt(B::kFirstGenRoute + at);
        int volume = gloInt(B::kFirstGenVolume + at);
        if (volume == glo.getParam(0, B::kFirstGenVolume + at)->getMin()) volume = kSilentVolume;
        generatorToBoth[gi] = route == 2;
        if (g % 2 == 0 && (route == 3 || route == 4))
        {
            // Modulates the next generator: frequency (3) or amplitude (4).
            const int j = generatorRoute(g, 0);
            const int target = generatorRoute(g + 1, 0);
            if (j < 0 || target < 0) return false;
            const int amount = volumeToPerMille(volume) / (route == 3 ? 24 : 1);
            setOscillatorCrossMod(part, target, j, route == 3, amount);
            gen.setInt(part, G::kFilVolume + j, kSilentVolume);
            const int second = generatorRoute(g + 1, 1);
            if (second >= 0) setOscillatorCrossMod(part, second, j, route == 3, amount);
            volume = kSilentVolume;
        }
        else if (g % 2 == 1 && route == 3)
        {
            // Modulates the cutoff of the filter of its pair.
            const int j = generatorRoute(g, 0);
            const int target = filterRoute(g / 2, 0);
            if (j < 0 || target < 0) return false;
            const int amount = volumeToPerMille(volume);
            setFilterCrossMod(part, target, j, amount);
            gen.setInt(part, G::kFilVolume + j, kSilentVolume);
            for (int n = 1; n < kMappedRoutes; ++n)
            {
                const int more = filterRoute(g / 2, n);
                if (more >= 0) setFilterCrossMod(part, more, j, amount);
            }
            volume = kSilentVolume;
        }
        for (int n = 0; n < 2; ++n)
        {
            const int r = generatorRoute(g, n);
            if (r >= 0) gen.setInt(part, G::kFilVolume + r, volume);
        }
    }
    return true;
}

void ImportSourceModel::mapFilters(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    for (int v = 0; v < kVariators; ++v)
    {
        const size_t vi = static_cast<size_t>(v);
        const int at = B::kVarStride * v;
        const std::string type = gloText(B::kVar0Type + at);
        int kind = kUnknownKind;
        if (containsNoCase(type, "silk")) kind = 0;
        if (containsNoCase(type, "brivex")) kind = 0;
        if (containsNoCase(type, "scream"))
            kind = 2;
        else if (containsNoCase(type, "cream"))
            kind = 1;
        if (containsNoCase(type, "tovan")) kind = 1;
        if (containsNoCase(type, "comb")) kind = 3;
        variatorKind[vi] = kind;
        variatorOn[vi] = gloOn(B::kVar0On + at);
        for (int n = 0; n < kMappedRoutes; ++n)
        {
            const int r = filterRoute(v, n);
            if (r >= 0) gen.setBool(part, G::kFilOn + r, variatorOn[vi]);
        }
        const int route = gloInt(B::kVar0Route + at);
        if (route == 0)
        {
            writeMapperLog("Fil 1 into Fil2 Routing to map. Not supported. Mapping unsuccessful.");
            continue;
        }
        for (int n = 0; n < kMappedRoutes; ++n)
        {
            const int r = filterRoute(v, n);
            if (r < 0) continue;
            if (route >= 1 && route <= 4)
            {
                gen.setInt(part, G::kFilRoute1 + r, route - 1);
                gen.setInt(part, G::kFilRouteBalance + r, -100);
            }
            else if (route == 5)
            {
                gen.setInt(part, G::kFilRoute1 + r, 0);
                gen.setInt(part, G::kFilRoute2 + r, 2);
                gen.setInt(part, G::kFilRouteBalance + r, 0);
            }
        }
    }
}

void ImportSourceModel::mapFilterEnvelopeDepths(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    for (int e = 0; e < kVariators; ++e)
    {
        int depth = gloInt(B::kEnvDepth0 + B::kEnvStride * e);
        if (gloOn(B::kEnvInv0 + B::kEnvStride * e)) depth = -depth;
        for (int n = 0; n < kMappedRoutes; ++n)
        {
            const int r = filterRoute(e, n);
            if (r >= 0) gen.setInt(part, G::kFilEnvDepth + r, depth);
        }
    }
}

void ImportSourceModel::mapFilterPansAndVelocity(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    for (int v = 0; v < kVariators; ++v)
        for (int n = 0; n < kMappedRoutes; ++n)
        {
            const int r = filterRoute(v, n);
            if (r < 0) continue;
            gen.setInt(part, G::kFilPan + r, gloInt(B::kVar0Pan + v));
            gen.setInt(part, G::kFilVelTrack + r, gloInt(B::kVelToF1Cut + v));
        }
}

void ImportSourceModel::applyFilterBalance(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    const int balance = gloInt(B::kVarBalance);
    for (int r = 0; r < kMappedRoutes; ++r)
    {
        if (!(gen.getGain(part, G::kFilVolume + r) > kAudibleGain)) continue;
        const int filter = routeFilter[static_cast<size_t>(r)];
        const int offset = filter == 0 || filter == 1 ? balanceToVolumeOffset(balance, filter) : 0;
        gen.setInt(part, G::kFilVolume + r, gen.getInt(part, G::kFilVolume + r) + offset);
    }
}

void ImportSourceModel::mapSpreads(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    for (int k = 0; k < kGenerators; ++k)
        gen.setInt(part, G::kOscSpread + k, gloInt(B::kFirstSpread + k));
}
