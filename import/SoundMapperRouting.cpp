// Generators, filters and their routing: every used generator-to-filter
// connection of a Brunholt sound becomes one oscillator-and-filter pair of
// this instrument (a route), and the generator's and filter's settings of the
// patch globals are copied into that pair. Routes 4..7 of the table have no
// pair; every step looks at the first four only.
#include "import/ImportSourceModel.h"

#include "engine/GenVeltrana_c.h"
#include "engine/VeltranaTone_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "platform/os/NumberText.h"
#include "product/Veltrana_c.h"
#include "services/String_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

namespace
{

using G = GenVeltrana_c;
using B = BrunholtGlo_c;

// A route whose gain is not above this counts as silent, and the balance and pan steps then leave
// its volume alone.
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

// Turns a balance into a volume offset of 100 steps per factor of ten. Filter 0 gets the share 100
// - balance, filter 1 gets 100 + balance: at 50 these are 0.5 and 1.5, giving -29 and 17, and at 0
// both offsets are 0.
int ImportSourceModel::balanceToVolumeOffset(int balance, int filter)
{
    const double share = (filter == 0 ? 100 - balance : 100 + balance) * 0.01;
    // At full balance one filter's share is 0, where log10 yields minus infinity, and converting
    // that to int is undefined.
    if (!(share > 0.0)) return kSilentVolume;
    return static_cast<int>(100.0 * std::log10(share) + 0.25);
}

// The base is close to the thirtieth root of two, so 30 steps double the level: 0 gives 1000 and
// -30 gives 500. The added 0.25 lifts results that fall just short of a whole number, such as
// 1999.99 for 30, over the cut of the cast.
int ImportSourceModel::volumeToPerMille(int volume)
{
    return static_cast<int>(1000.0 * std::pow(1.0233738, volume) + 0.25);
}

// Returns the n-th route, counted from 0, that generator g feeds, or -1. The count goes down only
// on a match, since && skips n-- otherwise: with generators 0, 1, 1, 2 on the four routes,
// generatorRoute(1, 1) is 2.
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

// Has to run before any step that asks for a route or for generatorOn. Both arrays are cleared
// first so that nothing remains of an earlier sound. Routes are handed out in generator order
// without gaps, and a generator that is off or of an audio type gets none.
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
        // With settings 3 and 4 a generator can act as a modulator and still takes a route:
        // mapGenerators needs its oscillator as the source and then mutes that route's filter
        // volume.
        case 4:
            append(g, 0);
            break;
        default:
            break;
        }
    }
    // Three generators feeding both filters already need six routes. Those past the fourth stay in
    // the arrays, but generatorRoute and filterRoute never return them. The caller is not told;
    // there is only the log entry.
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

// route is the oscillator being modulated, sourceRoute the one that modulates it.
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

// Returns false as soon as a modulator or its target has no mapped route; what was set for earlier
// generators stays set. The volumes written here are the starting point for applyFilterBalance and
// mapPan, which add to them.
bool ImportSourceModel::mapGenerators(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    for (int g = 0; g < kGenerators; ++g)
    {
        const size_t gi = static_cast<size_t>(g);
        const int at = B::kGenStride * g;
        const std::string type = gloText(B::kFirstGenType + at);
        // The kind is stored even for a generator that is off, because the record readers compare
        // against it: 0 for mapAnalogOscillator, 1 for mapWaveSet and mapDigitalOscillator, 2 for
        // mapNoise.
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
        // The lowest source volume is taken as silence and replaced by this instrument's own
        // silent value, not copied as a merely low one.
        if (volume == glo.getParam(0, B::kFirstGenVolume + at)->getMin()) volume = kSilentVolume;
        generatorToBoth[gi] = route == 2;
        if (g % 2 == 0 && (route == 3 || route == 4))
        {
            // Modulates the next generator: frequency (3) or amplitude (4).
            const int j = generatorRoute(g, 0);
            const int target = generatorRoute(g + 1, 0);
            if (j < 0 || target < 0) return false;
            // At volume 0 this is 1000 for amplitude and 1000 / 24 = 41, rounded down, for
            // frequency.
            const int amount = volumeToPerMille(volume) / (route == 3 ? 24 : 1);
            setOscillatorCrossMod(part, target, j, route == 3, amount);
            gen.setInt(part, G::kFilVolume + j, kSilentVolume);
            // A target that feeds both filters exists as two oscillators, and the modulation has
            // to reach both.
            const int second = generatorRoute(g + 1, 1);
            if (second >= 0) setOscillatorCrossMod(part, second, j, route == 3, amount);
            // The loop at the end writes volume to the routes of this generator, so without this
            // line it would undo the muting just done.
            volume = kSilentVolume;
        }
        else if (g % 2 == 1 && route == 3)
        {
            // Modulates the cutoff of the filter of its pair.
            const int j = generatorRoute(g, 0);
            // Generators 1 and 3 belong to filters 0 and 1. Their own route was put on filter 0,
            // so for generator 3 some other generator has to use filter 1, or there is no target
            // and the method returns false.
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

// Besides setting the target, this records each filter's kind and switch, which mapFilterModule,
// mapSaturator and mapFiveStageEnvelope read, so it has to run before them.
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
        // "scream" contains "cream", so it has to be tested first and the other test skipped, or
        // kind 2 would turn into 1.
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
            // Settings 1 to 4 name one destination, stored counting from 0, so 3 becomes 2.
            // Setting 5 uses two, 0 and 2, with the balance in the middle. Other values change
            // nothing.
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

// The source has the direction in a switch of its own, while the target takes a signed depth: 40
// with the switch on becomes -40 on each mapped route of the filter.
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

// Has to follow mapGenerators, whose volumes it changes, and may run only once per import, as the
// offset is added to what is there. At balance 50 the routes of filter 0 lose 29 and those of
// filter 1 gain 17.
void ImportSourceModel::applyFilterBalance(int part)
{
    GenVeltrana_c& gen = targetVoice->generator();
    const int balance = gloInt(B::kVarBalance);
    for (int r = 0; r < kMappedRoutes; ++r)
    {
        // An offset added to a silent route would move it off its silent value, and a muted
        // modulator might be heard.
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

// ------------------------------------------------------- module records

std::array<int, 2> ImportSourceModel::routesOfGenerator(int g) const
{
    // Missing routes stay in the pair as -1, so callers have to test each entry.
    return {generatorRoute(g, 0), generatorRoute(g, 1)};
}

// Unlike routesOfGenerator, this leaves out missing routes: the result needs no test for -1 and
// may be empty.
std::vector<int> ImportSourceModel::routesOfFilter(int v) const
{
    std::vector<int> routes;
    for (int n = 0; n < kMappedRoutes; ++n)
        if (const int r = filterRoute(v, n); r >= 0) routes.push_back(r);
    return routes;
}

// Adds to the present value because more than one record can shift the same route: starting from
// 0, a wave set an octave up and an oscillator at -5 end at 7, whichever is read first.
void ImportSourceModel::addSemitones(int part, int route, int semitones)
{
    GenVeltrana_c& gen = targetVoice->generator();
    gen.setInt(part, G::kOscSemitone + route,
               gen.getInt(part, G::kOscSemitone + route) + semitones);
}

namespace
{

bool isSlot(int order, int count)
{
    return order >= 0 && order < count;
}

} // namespace

int ImportSourceModel::mapWaveSet(int g, const uint8_t* data, int size, int part)
{
    readRecord(waveSetSet, data, size);
    if (!isSlot(g, kGenerators) || generatorKind[static_cast<size_t>(g)] != 1) return size;
    using W = WaveROM3C_c;
    const int mix = waveSet.getInt(0, W::kBalance);
    const int rangeA = waveSet.getInt(0, W::kRange1);
    const int rangeB = waveSet.getInt(0, W::kRange2);
    for (int r : routesOfGenerator(g))
    {
        WaveROMVeltrana_c* wave = r >= 0 ? plugin->waveObject(r) : nullptr;
        if (!wave) continue;
        // The waves are only stored: the load's final pass renders them, and
        // no step of the import reads a rendered table.
        wave->storeBuiltinProfile(0, waveSet.getInt(0, W::kWave1));
        wave->storeBuiltinProfile(1, waveSet.getInt(0, W::kWave2));
        // At either end of the mix one wave sounds alone, so its range can move the whole
        // oscillator.
        if (mix == 0)
            addSemitones(part, r, 12 * rangeA);
        else if (mix == 100)
            addSemitones(part, r, 12 * rangeB);
        else
        {
            // The lower range moves the oscillator, the rest the waves.
            const int low = std::min(rangeA, rangeB);
            // With ranges 1 and -1 the oscillator goes down 12 semitones, the first wave goes up 2
            // octaves and the second needs no shift.
            addSemitones(part, r, 12 * low);
            if (rangeA != low) wave->storeOctaveShift(0, rangeA - low);
            if (rangeB != low) wave->storeOctaveShift(1, rangeB - low);
        }
        wave->setInt(part, WaveROMVeltrana_c::kParamWaveMix, mix);
    }
    return size;
}

int ImportSourceModel::mapDigitalOscillator(int g, const uint8_t* data, int size, int part)
{
    readRecord(oscDigitalSet, data, size);
    if (!isSlot(g, kGenerators) || generatorKind[static_cast<size_t>(g)] != 1) return size;
    using O = OscDigital3_c;
    GenVeltrana_c& gen = targetVoice->generator();
    for (int r : routesOfGenerator(g))
    {
        if (r < 0) continue;
        // Octave -1 and semitone 7 give -5. This is added, since mapWaveSet tunes the same routes
        // by the range of its waves; the settings after it are written outright.
        addSemitones(part, r,
                     oscDigital.getInt(0, O::kSemitone) + 12 * oscDigital.getInt(0, O::kOctave));
        gen.setInt(part, G::kOscCent + r, oscDigital.getInt(0, O::kCent));
        gen.setInt(part, G::kOscTrack + r, oscDigital.getInt(0, O::kTrack));
        gen.setInt(part, G::kOscFreeRunSwitch + r, oscDigital.getInt(0, O::kFreeRun));
    }
    return size;
}

int ImportSourceModel::mapAnalogOscillator(int g, const uint8_t* data, int size, int part)
{
    readRecord(oscAnalogSet, data, size);
    if (!isSlot(g, kGenerators) || generatorKind[static_cast<size_t>(g)] != 0) return size;
    using O = OscAnalog3_c;
    // Profiles 2 and 3 hold the analog waveforms the "Waveform" morph runs between.
    constexpr int kProfileA = 2;
    constexpr int kProfileB = 3;
    GenVeltrana_c& gen = targetVoice->generator();
    const int sub = oscAnalog.getInt(0, O::kSubOscVolume);
    for (int r : routesOfGenerator(g))
    {
        if (r < 0) continue;
        addSemitones(part, r,
                     oscAnalog.getInt(0, O::kSemitone) + 12 * oscAnalog.getInt(0, O::kOctave));
        gen.setInt(part, G::kOscCent + r, oscAnalog.getInt(0, O::kCent));
        gen.setInt(part, G::kOscTrack + r, oscAnalog.getInt(0, O::kTrack));
        gen.setInt(part, G::kOscFreeRunSwitch + r, oscAnalog.getInt(0, O::kFreeRun));
        WaveROMVeltrana_c* wave = plugin->waveObject(r);
        if (!wave) continue;
        // Stored only, as the wave set's: the final pass renders them.
        wave->storeBuiltinProfile(0, kProfileA);
        wave->storeBuiltinProfile(1, kProfileB);
        wave->setInt(part, WaveROMVeltrana_c::kParamWaveMix, oscAnalog.getInt(0, O::kWaveform));
        // Moving the waves up and the oscillator down by an octave cancels out in pitch and leaves
        // the fundamental, now an octave lower, free for the sub.
        if (sub > 0)
        {
            // The sub-octave: both waves an octave up, the oscillator an
            // octave down, and the wave mixed into A as its fundamental.
            wave->storeOctaveShift(0, 1);
            wave->storeOctaveShift(1, 1);
            addSemitones(part, r, -12);
            wave->sumWavesIntoA();
            wave->storeBuiltinProfile(1, kProfileB);
            // Replaces the waveform mix set above: a sub volume of 40 gives -60, 100 gives 0.
            wave->setInt(part, WaveROMVeltrana_c::kParamWaveMix, sub - 100);
        }
    }
    return size;
}

int ImportSourceModel::mapNoise(int g, const uint8_t* data, int size, int part)
{
    (void)part;
    if (!isSlot(g, kGenerators) || generatorKind[static_cast<size_t>(g)] != 2 ||
        !generatorOn[static_cast<size_t>(g)])
        return size;
    readRecord(oscNoiseSet, data, size);
    writeMapperLog(os::formatString("Incompatible: Using Noise Gen %d", g).c_str());
    return size;
}

// For a generator that feeds both filters, its pan acts as the balance between the two routes: 20
// lowers the one on filter 0 by 9 and raises the one on filter 1 by 8. Needs the volumes and
// generatorToBoth from mapGenerators.
int ImportSourceModel::mapPan(int g, const uint8_t* data, int size, int part)
{
    if (!isSlot(g, kGenerators) || !generatorOn[static_cast<size_t>(g)] ||
        !generatorToBoth[static_cast<size_t>(g)])
        return size;
    readRecord(panSet, data, size);
    GenVeltrana_c& gen = targetVoice->generator();
    const int balance = pan.getInt(0, Pan_c::kPan);
    for (int r : routesOfGenerator(g))
    {
        if (r < 0) continue;
        const int filter = routeFilter[static_cast<size_t>(r)];
        if (filter != 0 && filter != 1) continue;
        // A silent route stays silent, as with the filter balance.
        if (!(gen.getGain(part, G::kFilVolume + r) > kAudibleGain)) continue;
        gen.setInt(part, G::kFilVolume + r,
                   gen.getInt(part, G::kFilVolume + r) + balanceToVolumeOffset(balance, filter));
    }
    return size;
}

int ImportSourceModel::mapSaturator(int g, const uint8_t* data, int size, int part)
{
    (void)part;
    readRecord(saturatorSet, data, size);
    if (!isSlot(g, kGenerators)) return size;
    const int intensity = saturator.getInt(0, FilterSaturator_c::kIntense);
    bool saturated = false;
    for (int r : routesOfGenerator(g))
    {
        WaveROMVeltrana_c* wave = r >= 0 ? plugin->waveObject(r) : nullptr;
        if (!wave || intensity <= 0) continue;
        // Inside a load a wave no record has filled holds no levels yet: it
        // becomes the sine it would be after the load, so there is a wave to blend.
        wave->validateAfterLoad();
        wave->blendTowardSquare(static_cast<float>(intensity) * 0.01f);
        saturated = true;
    }
    // The record's number is taken as a filter number too, and isSlot comes first so that
    // variatorOn is not indexed past its end.
    if (saturated && isSlot(g, kVariators) && variatorOn[static_cast<size_t>(g)])
        writeMapperLog(
            os::formatString("Manual Check: Using Filter %d Saturation (Matrix?)", g).c_str());
    return size;
}

// The source filter classes have their own parameter indices, so the caller passes them along with
// the module. A preset of -1 keeps the stored curve, while cutoff, resonance and key tracking are
// still set.
void ImportSourceModel::setRouteFilter(int part, int route, int preset, const Part_c& module,
                                       int cutoff, int resonance, int keyTrack)
{
    GenVeltrana_c& gen = targetVoice->generator();
    // Only the curve is stored: the load's final pass renders both waves
    // through it, and no later step reads the rendered tables.
    if (WaveROMVeltrana_c* wave = plugin->waveObject(route); wave && preset >= 0)
        wave->loadFilterPreset(preset);
    gen.setInt(part, G::kFilFreq + route, module.getInt(0, cutoff));
    gen.setInt(part, G::kFilResonance + route, module.getInt(0, resonance));
    gen.setInt(part, G::kFilPitTrack + route, module.getInt(0, keyTrack));
}

// The record is applied only if mapFilters found the same kind for filter v, and is otherwise
// skipped without being read.
int ImportSourceModel::mapFilterModule(int v, int kind, const uint8_t* data, int size, int part)
{
    if (!isSlot(v, kVariators) || variatorKind[static_cast<size_t>(v)] != kind) return size;
    switch (kind)
    {
    case 0:
    {
        readRecord(filterMoogSet, data, size);
        using F = FilterMoog_c;
        // Types -1..2: "LP 12", "LP 24", "BP 24", "HP 12".
        static constexpr int kPresets[] = {2, 3, 8, 5};
        const int type = filterMoog.getInt(0, F::kType);
        // Type -1 picks entry 0, preset 2; type 2 picks entry 3, preset 5. Anything else gives -1
        // and keeps the curve.
        const int preset = type >= -1 && type <= 2 ? kPresets[type + 1] : -1;
        for (int r : routesOfFilter(v))
            setRouteFilter(part, r, preset, filterMoog, F::kCutoff, F::kResonance, F::kCutKeyF);
        break;
    }
    case 1:
    {
        readRecord(filterSvSet, data, size);
        using F = FilterSV3_c;
        // Types 1..8; "LP2+" (9) keeps the curve.
        static constexpr int kPresets[] = {2, 3, 5, 6, 7, 8, 10, 11};
        const int type = filterSv.getInt(0, F::kType);
        const int preset = type >= 1 && type <= 8 ? kPresets[type - 1] : -1;
        for (int r : routesOfFilter(v))
            setRouteFilter(part, r, preset, filterSv, F::kCutoff, F::kResonance, F::kCutKeyF);
        break;
    }
    case 2:
    {
        readRecord(filterXmSet, data, size);
        using F = FilterXM_c;
        static constexpr int kPresets[] = {2, 3, 5, 6, 7, 8, 0};
        const int type = filterXm.getInt(0, F::kType);
        // Type 7 gives preset 0, which is a curve like the others; only -1 means that none is
        // loaded.
        const int preset = type >= 1 && type <= 7 ? kPresets[type - 1] : -1;
        // The multimode filter's settings go to the routes of the generator
        // of its number.
        for (int r : routesOfGenerator(v))
            if (r >= 0)
                setRouteFilter(part, r, preset, filterXm, F::kCutoff, F::kResonance, F::kCutKeyF);
        break;
    }
    default:
    {
        // The comb case alone asks for the switch; the others also copy the settings of a filter
        // that is off.
        if (!variatorOn[static_cast<size_t>(v)]) return size;
        readRecord(filterCombSet, data, size);
        using F = FilterCM_c;
        constexpr int kCombPreset = 12;
        for (int r : routesOfGenerator(v))
        {
            if (r < 0) continue;
            setRouteFilter(part, r, kCombPreset, filterComb, F::kCutoff, F::kResonance,
                           F::kCutKeyF);
            writeMapperLog(os::formatString("Warning: Comb Filter used for Osc/Fil %d", r).c_str());
        }
        break;
    }
    }
    return size;
}
