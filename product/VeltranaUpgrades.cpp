// The program load frame and the program upgrades. Every program load runs
// the framework's load inside the frame: the editor's page and the load
// page's title survive it, and the loaded program is brought up to the
// current preset version with the instrument's MIDI input off and its
// program lock held. The reader's hooks map old effect codes to today's,
// hand records no module takes to the legacy importer and skip retired
// codes. Each upgrade step rewrites values whose meaning changed at one
// preset version, on the first instrument's program. Before the modules
// react to a loaded program, its wave tables are made on worker threads.
#include "product/Veltrana_c.h"

#include "product/ForeignSoundImport.h"

#include "platform/os/NumberText.h"
#include "services/GloLog_c.h"
#include "services/String_c.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

constexpr int kSlots = Matrix_c::kSlots;
constexpr int kSoundInfoPage = 9;
constexpr int kFirstFxTypeHostParameter = 492; // "Type" of slot 1; 117 per slot
constexpr int kFxSlotHostParameters = 117;
constexpr int kPitchRange = 48;          // semitones of a pitch amount
constexpr float kAmountScale = 10000.0f; // "Mod.Amount" is stored with 4 decimals

constexpr uint32_t code(const char (&text)[5])
{
    return Part_c::makeTypeCode(text);
}

struct CodeMap
{
    uint32_t old;
    uint32_t current;
};

constexpr CodeMap kEffectCodes[] = {
    {code("VCH0"), code("VCH5")}, {code("VCH2"), code("VCH3")}, {code("VCP0"), code("VCP5")},
    {code("VCX1"), code("VCX5")}, {code("VDM3"), code("VDM5")}, {code("VDP1"), code("VDP5")},
    {code("VDS1"), code("VDS5")}, {code("VGT1"), code("VGT5")}, {code("VEQ3"), code("VEQ5")},
    {code("VFL1"), code("VFL5")}, {code("VGF1"), code("VGF5")}, {code("VPH0"), code("VPH5")},
    {code("VR01"), code("VR05")}, {code("VWW1"), code("VWW5")},
};

constexpr uint32_t kRetiredCodes[] = {code("GOI2"), code("ME06"), code("ML02"), code("VGV1"),
                                      code("VSE1")};

const char* const kEnvelopeTimeItems[] = {"Env$Attack",  "Env$Hold",  "Env$Decay",  "Env$Release",
                                          "Env $Attack", "Env $Hold", "Env $Decay", "Env $Release"};

// Where each effect type kept its wet level on the old 0..200 % scale, and
// the 0..100 % parameter that holds it now. The parametric equaliser has none.
struct WetMove
{
    int type;
    int source;
    int target;
};

const WetMove kWetMoves[] = {
    {0, 6, 12}, {1, 4, 6},  {2, 7, 8},  {3, 11, 13}, {4, 3, 12},  {5, 11, 13}, {6, 9, 14},
    {8, 2, 11}, {9, 2, 12}, {10, 6, 7}, {11, 2, 11}, {12, 6, 11}, {13, 2, 9},
};

bool isPitchDestination(int id)
{
    return id == VeltranaTone_c::kDstMainPitch ||
           (id >= 0 && id < VeltranaTone_c::kDstFilterFirst &&
            id % VeltranaTone_c::kDstOscStride == 0);
}

bool isAmountDestination(int id)
{
    return id >= VeltranaTone_c::kDstFirstAmount && id < VeltranaTone_c::kDstFirstAmount + kSlots;
}

bool containsText(const std::string& text, const char* needle)
{
    return String_c(text).contains(needle, false);
}

} // namespace

// ------------------------------------------------------------ load frame

int Veltrana_c::setInstrumentProgramChunk(int part, const void* data, int size, const char* path)
{
    const int editPage = tmp_.getInt(0, VeltranaTmp_c::kGuiEditPage);
    const int loadPageTitle = tmp_.getInt(0, VeltranaTmp_c::kLoadPageTitle);
    const int result = Synth::setInstrumentProgramChunk(part, data, size, path);
    tmp_.setInt(0, VeltranaTmp_c::kGuiEditPage, editPage);
    tmp_.setInt(0, VeltranaTmp_c::kLoadPageTitle, loadPageTitle);

    rack_.setMidiActive(false);
    const bool locked = rack_.programLock().lock();
    // Upgrading without the lock is still better than leaving the program
    // in its old meaning; the log says it happened.
    if (!locked) gloLog().log("Veltrana::setInstrumentProgramChunk()", "program lock timeout");
    if (result > 0) upgradeOldPreset();
    instrumentProgramsChanged(0, figures().getPartCount());
    updateUsageIndicators();
    updateUsageSwitches();
    if (tmp_.getInt(0, VeltranaTmp_c::kGuiEditPage) == kSoundInfoPage) showSoundInfo();
    if (programStore().refreshesAfterRestore())
    {
        editorConnection().refreshEditor();
        if (hostIdentity().getHostKind() != HostIdentity::kHostCubase) updateDisplayIfOpen();
    }
    rack_.setMidiActive(true);
    if (locked) rack_.programLock().unlock();
    syncPageFlags();
    return result;
}

void Veltrana_c::initInstrumentAfterProgram(int part)
{
    // The eight wave tables of the loaded program are made side by side on
    // worker threads of this side first, each by the table cache; the
    // reactions of the load then find them there and publish them in their
    // usual order, with the notifications that follow. The holds end after
    // the reactions, which hold the tables by then.
    constexpr int kTables = 2 * kWaveObjects;
    std::array<WavetableCache::Hold, kTables> prepared;
    std::atomic<int> next{0};
    auto work = [&]
    {
        for (int i = next.fetch_add(1); i < kTables; i = next.fetch_add(1))
            if (const WaveROMVeltrana_c* wave = waveObject(i / 2))
                prepared[static_cast<size_t>(i)] = wave->prepareLoadedTable(i % 2);
    };
    std::vector<std::thread> workers;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 1; t < std::min(cores, 4u); ++t)
    {
        try
        {
            workers.emplace_back(work);
        }
        catch (const std::system_error&)
        {
            break; // no thread to be had: this one does the rest
        }
    }
    work();
    for (std::thread& t : workers)
        t.join();
    Synth::initInstrumentAfterProgram(part);
    // The effects switched and read above; the next block renders the
    // loaded program whole: output gain and wet levels at the program's own.
    rack_.limiter().restartGain();
    for (int slot = 0; slot < kFxSlots; ++slot)
        if (VariatorInst_c* effect = rack_.getCurrentEffect(slot)) effect->settleAfterLoad();
}

uint32_t Veltrana_c::upgradeModuleTypeId(uint32_t tag)
{
    for (const CodeMap& map : kEffectCodes)
        if (tag == map.old) return map.current;
    return tag;
}

int Veltrana_c::readExtraRecord(uint32_t tag, int order, const uint8_t* record, int size, int index)
{
    if (importModel_ && importModel_->mapForeignSound(tag, order, record, size, index) == size)
        return size;
    importComplete_ = 0;
    return 0;
}

bool Veltrana_c::ignoreUnknownRecord(uint32_t tag, int)
{
    return std::find(std::begin(kRetiredCodes), std::end(kRetiredCodes), tag) !=
           std::end(kRetiredCodes);
}

// ------------------------------------------------------------- upgrades

void Veltrana_c::upgradeOldPreset()
{
    const int version = glo_.getInt(0, VeltranaGlo_c::kDspVersion);
    // The steps ask voice 0 about its sources, which a fresh instance has
    // registered only once it played a note.
    if (version < 970) tones_[0].bindSources(0);
    if (version < 951) upgradeEnvelopeTimeAmounts();
    if (version < 955) upgradeUnipolarSlotAmounts();
    if (version < 964) upgradeChainedAmounts();
    if (version < 970) upgradeModWheelSub();
    if (version < 1011) upgradeEffectDestinations();
    if (version < 1070) upgradeEffectWet();
    if (version < 1072) upgradeGlideRate();
    glo_.setInt(0, VeltranaGlo_c::kDspVersion, kPresetVersion);
}

void Veltrana_c::scaleSlotAmount(int slot, float factor)
{
    const int index = Matrix_c::kFirstAmount + slot;
    const float a = static_cast<float>(matrix_.getInt(0, index)) / kAmountScale;
    const float scaled = a * factor * kAmountScale + 0.1f;
    matrix_.setInt(0, index, static_cast<int>(scaled));
}

void Veltrana_c::upgradeEnvelopeTimeAmounts()
{
    std::string text;
    for (int k = 0; k < kSlots; ++k)
    {
        matrix_.getString(0, Matrix_c::kFirstDestination + k, text);
        for (const char* item : kEnvelopeTimeItems)
            if (containsText(text, item))
            {
                scaleSlotAmount(k, 0.5f);
                break;
            }
    }
}

void Veltrana_c::upgradeUnipolarSlotAmounts()
{
    const VeltranaTone_c& voice0 = tones_[0];
    for (int k = 0; k < kSlots; ++k)
        if (voice0.isUnipolarSource(matrix_.getInt(0, Matrix_c::kFirstSource + k)) &&
            isAmountDestination(matrix_.getInt(0, Matrix_c::kFirstDestination + k)))
            scaleSlotAmount(k, 2.0f);
}

void Veltrana_c::upgradeChainedAmounts()
{
    VeltranaTone_c& voice0 = tones_[0];
    // The flags describe the program voice 0 last started a note with.
    const Parameter_c* row = matrix_.getParamRow(0);
    if (row == nullptr) return;
    voice0.computeDoubledAmounts(row);
    for (int k = 0; k < kSlots; ++k)
    {
        const int destination = matrix_.getInt(0, Matrix_c::kFirstDestination + k);
        if (!isAmountDestination(destination)) continue;
        const int b = destination - VeltranaTone_c::kDstFirstAmount;
        const int t = matrix_.getInt(0, Matrix_c::kFirstDestination + b);
        const bool doubled =
            isAmountDestination(t)
                ? voice0.followMatrixChain(row, t - VeltranaTone_c::kDstFirstAmount, 1)
                : voice0.isDoubled(b);
        if (doubled) scaleSlotAmount(k, 0.5f);
    }
}

void Veltrana_c::upgradeModWheelSub()
{
    const VeltranaTone_c& voice0 = tones_[0];
    std::string text;
    for (int k = 0; k < kSlots; ++k)
    {
        matrix_.getString(0, Matrix_c::kFirstSource + k, text);
        if (containsText(text, "Mod Wheel Sub")) scaleSlotAmount(k, 0.5f);
        const int source = matrix_.getInt(0, Matrix_c::kFirstSource + k);
        const int destination = matrix_.getInt(0, Matrix_c::kFirstDestination + k);
        if (voice0.isUnipolarSource(source) && slotPitchRange(k) <= 0 &&
            (voice0.isOffsetSource(source) || !voice0.isAdditiveDestination(destination)))
            scaleSlotAmount(k, 2.0f);
    }
}

void Veltrana_c::upgradeEffectDestinations()
{
    constexpr int kSlotDigitAt = 13; // "Effects  $Fx 2 Wet  "
    std::string text;
    for (int k = 0; k < kSlots; ++k)
    {
        const int index = Matrix_c::kFirstDestination + k;
        matrix_.getString(0, index, text);
        if (!containsText(text, "Effects  $Fx ")) continue;
        // A text that ends before the digit reads as its terminator.
        const int digit =
            text.size() > kSlotDigitAt ? static_cast<unsigned char>(text[kSlotDigitAt]) : 0;
        const int slot = std::clamp(digit - '1', 0, kFxSlots - 1);
        const int type = parameterService().getParameterInt(kFirstFxTypeHostParameter +
                                                            kFxSlotHostParameters * slot);
        if (type < 0 || type >= kFxTypes) continue;
        const VeltranaMatrix_c::EffectNameRecord& names = matrix_.effectNames(type);
        if (!names.usable || names.shortName[0] == 0) continue;
        matrix_.setString(0, index,
                          os::formatString("Fx%d %5s$Wet       ", slot + 1, names.shortName));
    }
}

void Veltrana_c::upgradeEffectWet()
{
    for (int slot = 0; slot < kFxSlots; ++slot)
        for (const WetMove& move : kWetMoves)
        {
            // A stand-in object has no parameters to move.
            auto* effect = dynamic_cast<Part_c*>(effectModule(move.type, slot));
            if (effect == nullptr || effect->getParaSet() == nullptr) continue;
            effect->setInt(0, move.target, effect->getInt(0, move.source) / 2);
        }
}

void Veltrana_c::upgradeGlideRate()
{
    RampGlide_c& glide = tones_[0].glide();
    const int mode = glide.getInt(0, RampGlide_c::kGlideMode);
    if ((mode == RampGlide_c::kHeld || mode == RampGlide_c::kOn) &&
        glide.getInt(0, RampGlide_c::kConst) == RampGlide_c::kConstRate)
        glide.setInt(0, RampGlide_c::kTime, glide.getInt(0, RampGlide_c::kTime) / 48);
}

// ----------------------------------------------------------- pitch ranges

int Veltrana_c::matrixPitchRange(int n, int hops)
{
    for (int h = hops; h <= kSlots; ++h)
    {
        const int d = matrix_.getInt(0, Matrix_c::kFirstDestination + std::clamp(n, 0, kSlots - 1));
        if (isPitchDestination(d)) return kPitchRange;
        if (!isAmountDestination(d)) return 0;
        n = d - VeltranaTone_c::kDstFirstAmount;
    }
    return 0;
}

int Veltrana_c::slotPitchRange(int n)
{
    const int d = matrix_.getInt(0, Matrix_c::kFirstDestination + std::clamp(n, 0, kSlots - 1));
    if (isPitchDestination(d)) return kPitchRange;
    if (isAmountDestination(d)) return matrixPitchRange(d - VeltranaTone_c::kDstFirstAmount, 1);
    return 0;
}
