// Effects and patch-wide settings of a Brunholt sound: effect types, switches
// and routes into this instrument's effect slots, main volume, exactness,
// voices, velocity amount and the pitch-bend switches of the global set.
#include "import/ImportSourceModel.h"

#include "product/Veltrana_c.h"
#include "product/VeltranaGlo_c.h"
#include "effects/DelayMd6_c.h"
#include "services/String_c.h"

namespace
{

using B = BrunholtGlo_c;
using V = VeltranaGlo_c;

// Tested in this order, so that "StDelay" is not taken for "Delay" nor
// "Chorus 2" for "Chorus".
constexpr struct
{
    const char* key;
    const char* type;
} kEffectKeys[] = {
    {"StDelay", "DELAY STEREO   "},  {"Delay", "DELAY (MOD)    "},
    {"Chorus 2", "CHORUS 2       "}, {"Chorus", "CHORUS 1       "},
    {"Phaser", "PHASER         "},   {"Filter", "FILTER         "},
    {"Reverb", "REVERB         "},   {"Gator", "GATOR          "},
    {"WahWah", "WAH-WAH        "},   {"Compressor", "COMPRESSOR     "},
    {"LoFi", "CRUSHER        "},     {"Flanger", "FLANGER        "},
};

constexpr int kPitchBendFilters = 4;
constexpr int kMono = 1; // the Brunholt "Voices" entry of one voice

} // namespace

std::string ImportSourceModel::mapEffectName(const std::string& text)
{
    for (const auto& e : kEffectKeys)
        if (String_c(text).contains(e.key, false)) return e.type;
    return text;
}

void ImportSourceModel::switchPitchBendToFilterOff(int part)
{
    for (int k = 0; k < kPitchBendFilters; ++k)
        plugin->globalSet().setBool(part, V::kFirstPitchBendToFilter + k, false);
}

void ImportSourceModel::mapMainVolume(int part)
{
    plugin->globalSet().setInt(part, V::kMainVolume, gloInt(B::kMainVol));
}

void ImportSourceModel::mapFirstEffectSlots(int part)
{
    VeltranaGlo_c& set = plugin->globalSet();
    const int types[] = {B::kEff0Type, B::kEff1Type};
    const int ons[] = {B::kEff0On, B::kEff1On};
    for (int s = 0; s < 2; ++s)
    {
        set.setText(part, V::kFirstFxType + V::kFxSlotStride * s,
                    mapEffectName(gloText(types[s])).c_str());
        set.setBool(part, V::kFirstFxOn + V::kFxSlotStride * s, gloOn(ons[s]));
    }
}

void ImportSourceModel::mapExactnessAndVoices(int part)
{
    VeltranaGlo_c& set = plugin->globalSet();
    set.setInt(part, V::kExactness, gloInt(B::kExactness));
    const int voices = gloInt(B::kVoices);
    set.setInt(part, V::kVoices, voices == kMono && gloOn(B::kEnvLegato) ? 0 : voices);
}

void ImportSourceModel::mapVelocityToVolume(int part)
{
    plugin->globalSet().setInt(part, V::kVelToVol, gloInt(B::kVelToVol));
}

void ImportSourceModel::mapEffectRoutesAndLaterSlots(int part)
{
    VeltranaGlo_c& set = plugin->globalSet();
    for (int s = 0; s < 3; ++s)
    {
        const bool out = String_c(gloText(B::kFirstFxRoute + s)).contains("Out", false);
        set.setInt(part, V::kFirstFxRoute + V::kFxSlotStride * s, out ? V::kRouteToOutput : s + 1);
    }
    const int types[] = {B::kEff2Type, B::kEff3Type};
    const int ons[] = {B::kEff2On, B::kEff3On};
    for (int s = 2; s < 4; ++s)
    {
        set.setText(part, V::kFirstFxType + V::kFxSlotStride * s,
                    mapEffectName(gloText(types[s - 2])).c_str());
        set.setBool(part, V::kFirstFxOn + V::kFxSlotStride * s, gloOn(ons[s - 2]));
    }
}

// ------------------------------------------------------- module records

// Both write into the effect object of their slot whatever type the slot
// has; the type itself comes only from the patch globals.
int ImportSourceModel::mapChorus(int order, const uint8_t* data, int size, int part)
{
    readRecord(chorusSet, data, size);
    constexpr int kChorus2Type = 1;
    constexpr int kLastSlot = 3;
    constexpr int kChorusTime = 1;
    constexpr int kChorusSpeed = 2;
    VariatorInst_c* fx = plugin->effectModule(kChorus2Type, std::clamp(order, 0, kLastSlot));
    if (!fx) return size;
    fx->setInt(part, kChorusTime, chorus.getInt(0, Chorus2_c::kTime));
    fx->setInt(part, kChorusSpeed, chorus.getInt(0, Chorus2_c::kSpeed));
    return size;
}

int ImportSourceModel::mapDelay(int order, const uint8_t* data, int size, int part)
{
    readRecord(delaySet, data, size);
    // The older "Sync" switch (off: "Time" applies) and loop filter move to
    // the current places.
    delay.onParamChanged(0, -1);
    constexpr int kDelayModType = 4;
    using D = Delay2_c;
    using T = DelayMd6_c;
    VariatorInst_c* fx =
        plugin->effectModule(kDelayModType, std::clamp(order, 0, Veltrana_c::kFxSlots - 1));
    if (!fx) return size;
    static constexpr int kCopies[][2] = {
        {T::kWet, D::kWet},           {T::kTime, D::kTime},       {T::kDelaySync, D::kDelayNote},
        {T::kFeed, D::kFeed},         {T::kModRate, D::kModRate}, {T::kModSpeedSync, D::kModNote},
        {T::kModDepth, D::kModDepth}, {T::kFil, D::kFilter},
    };
    for (const auto& c : kCopies)
        fx->setInt(part, c[0], delay.getInt(0, c[1]));
    return size;
}
