// The legacy import: one instance of each Brunholt module type, each with its
// own parameter set, in which a foreign record met during a program load is
// read with its module's ordinary block reader and then translated, value by
// value, into this instrument's modules (the first voice, whose module sets
// every voice shares, the matrix, the wave objects, the effect slots, the
// arpeggiator and the global set). The modules never play: nothing sets
// their rate, starts notes on them or asks them for audio, and they are not
// in the plug-in's module table.
//
// The "SYG2" record of a sound (its patch globals) comes first and leaves the
// mapping state - which generator feeds which filter, what kind each slot
// is - that the later module records of the same sound are converted
// against. Conversion problems go to "Mapper.log" beside the plug-in, one
// line each; the import never shows a box and never stops a load.
//
// Threads: the user-interface thread only - built and destroyed with the
// plug-in object, bound in its open, converting inside a program load under
// the instrument's program-loading lock.
#pragma once

#include "import/AdvLFO_c.h"
#include "import/BrunholtGlo_c.h"
#include "import/Chorus2_c.h"
#include "import/Delay2_c.h"
#include "import/Env5s_c.h"
#include "import/EnvADSFR_c.h"
#include "import/FilterCM_c.h"
#include "import/FilterMoog_c.h"
#include "import/FilterSV3_c.h"
#include "import/FilterSaturator_c.h"
#include "import/FilterXM_c.h"
#include "import/OscAnalog3_c.h"
#include "import/OscDigital3_c.h"
#include "import/OscNoiseWPB_c.h"
#include "import/Pan_c.h"
#include "import/WaveROM3C_c.h"
#include "instrument/StepSeq_c.h"
#include "product/ForeignSoundImport.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ParaSet_c;
class Part_c;
class Veltrana_c;
class VeltranaTone_c;

class ImportSourceModel : public ForeignSoundImport
{
public:
    static constexpr int kRoutes = 8;       // route table entries
    static constexpr int kMappedRoutes = 4; // this instrument's oscillator-filter pairs
    static constexpr int kGenerators = BrunholtGlo_c::kGenerators;
    static constexpr int kVariators = BrunholtGlo_c::kVariators;
    static constexpr int kEnvelopes = BrunholtGlo_c::kEnvelopes;
    static constexpr int kStepLimit = 32;
    static constexpr int kNoRoute = -1;
    static constexpr int kUnknownKind = -1;
    // Stored volume that stands for "silence" before the target's range clamps it.
    static constexpr int kSilentVolume = -999;

    ImportSourceModel();
    ~ImportSourceModel() override;
    // The maker the plug-in's entry puts into the product's slot.
    static std::unique_ptr<ForeignSoundImport> make();
    ImportSourceModel(const ImportSourceModel&) = delete;
    ImportSourceModel& operator=(const ImportSourceModel&) = delete;

    // Once, from the product's routing builder after its voices and
    // arpeggiators: attaches the modules that need the plug-in and lets
    // every module declare its parameters. Foreign records are refused
    // until this has run.
    void bindImportSource(Veltrana_c* plugin, VeltranaTone_c* voice) override;
    // Converts one foreign record (header included, `size` bytes) into the
    // program of instrument `part`: size when a module of the model bears
    // the tag, -1 otherwise (and when the structure cannot be mapped).
    int mapForeignSound(uint32_t tag, int order, const uint8_t* data, int size, int part) override;
    // Appends "<seconds> <soundName, 40> <message>" to "Mapper.log" in the
    // plug-in's folder; a file that cannot be opened loses the line.
    void writeMapperLog(const char* message) const;

    // Group tables: each group lists this instrument's name first, then the
    // Brunholt names standing for it; whole texts, ignoring case (and the
    // blanks that pad a cell). A text in no group comes back unchanged.
    using NameGroups = std::vector<std::vector<std::string>>;
    static std::string normalizeName(const NameGroups& groups, const std::string& text);
    static std::string mapSourceName(const std::string& text);
    static std::string mapDestinationName(const std::string& text);
    // This instrument's effect type for a Brunholt effect type text; the
    // text itself when no key matches.
    static std::string mapEffectName(const std::string& text);
    // Decibel steps (fifths) a route changes by when a balance of -100..100
    // sends it the first (filter 0) or second filter's share; kSilentVolume
    // for a share of nothing.
    static int balanceToVolumeOffset(int balance, int filter);
    // A stored generator volume's linear gain in thousandths.
    static int volumeToPerMille(int volume);

    // The n-th route (0..) of generator g or of filter v among the mapped
    // routes; -1 when there is none.
    int generatorRoute(int g, int n) const;
    int filterRoute(int v, int n) const;

    bool isBound() const { return bound; }

    std::string& soundLabel() override { return soundName; }

    std::string soundName;
    bool bound = false;
    Veltrana_c* plugin = nullptr;
    VeltranaTone_c* targetVoice = nullptr;

    // The modules, in construction order, each with its set's holder.
    AdvLFO_c advLfo;
    ParaSet_c* advLfoSet = nullptr;
    BrunholtGlo_c glo;
    ParaSet_c* gloSet = nullptr;
    WaveROM3C_c waveSet;
    ParaSet_c* waveSetSet = nullptr;
    OscDigital3_c oscDigital;
    ParaSet_c* oscDigitalSet = nullptr;
    OscAnalog3_c oscAnalog;
    ParaSet_c* oscAnalogSet = nullptr;
    OscNoiseWPB_c oscNoise;
    ParaSet_c* oscNoiseSet = nullptr;
    StepSeq_c stepSeq{100};
    ParaSet_c* stepSeqSet = nullptr;
    Chorus2_c chorus;
    ParaSet_c* chorusSet = nullptr;
    Pan_c pan;
    ParaSet_c* panSet = nullptr;
    FilterSaturator_c saturator;
    ParaSet_c* saturatorSet = nullptr;
    FilterMoog_c filterMoog;
    ParaSet_c* filterMoogSet = nullptr;
    FilterSV3_c filterSv;
    ParaSet_c* filterSvSet = nullptr;
    FilterXM_c filterXm;
    ParaSet_c* filterXmSet = nullptr;
    FilterCM_c filterComb;
    ParaSet_c* filterCombSet = nullptr;
    EnvADSFR_c envAdsfr;
    ParaSet_c* envAdsfrSet = nullptr;
    Env5s_c env5s;
    ParaSet_c* env5sSet = nullptr;
    Delay2_c delay;
    ParaSet_c* delaySet = nullptr;

    // Mapping state a "SYG2" record leaves for the module records of its sound.
    std::array<bool, kGenerators> generatorOn{};
    std::array<int, kGenerators> generatorKind{}; // 0 analog, 1 digital, 2 noise, -1 other
    std::array<bool, kGenerators> generatorToBoth{};
    std::array<bool, kVariators> variatorOn{};
    std::array<int, kVariators> variatorKind{}; // 0 Silk/Brivex, 1 Cream/Tovan, 2 Scream, 3 Comb
    std::array<bool, kEnvelopes> envelopeIsAdsfr{};
    std::array<int, kRoutes> routeGenerator{};
    std::array<int, kRoutes> routeFilter{};

private:
    // The control streams the bound generators are given; never read, as
    // the modules never render.
    std::array<float, 16> scratchStream_{};

    // Reads a record into a module's set, every value reset first so that
    // a block ending early leaves defaults, not the last sound's values.
    static void readRecord(ParaSet_c* set, const uint8_t* data, int size);

    // The translations (one per tag); each answers size, or -1 to end early.
    int mapPatchGlobals(const uint8_t* data, int size, int part);
    int mapStepSequencer(const uint8_t* data, int size, int part);
    int mapLfo(int order, const uint8_t* data, int size, int part);
    int mapAdsfrEnvelope(int order, const uint8_t* data, int size, int part);
    int mapFiveStageEnvelope(int order, const uint8_t* data, int size, int part);
    int mapChorus(int order, const uint8_t* data, int size, int part);
    int mapDelay(int order, const uint8_t* data, int size, int part);
    int mapWaveSet(int g, const uint8_t* data, int size, int part);
    int mapDigitalOscillator(int g, const uint8_t* data, int size, int part);
    int mapAnalogOscillator(int g, const uint8_t* data, int size, int part);
    int mapNoise(int g, const uint8_t* data, int size, int part);
    int mapPan(int g, const uint8_t* data, int size, int part);
    int mapSaturator(int g, const uint8_t* data, int size, int part);
    // The ladder, state-variable, multimode and comb filters: the filter
    // curve preset (-1 leaves it), cutoff, resonance and key tracking of
    // the routes given.
    int mapFilterModule(int v, int kind, const uint8_t* data, int size, int part);
    void setRouteFilter(int part, int route, int preset, const Part_c& module, int cutoff,
                        int resonance, int keyTrack);

    // The first and second route of generator g (-1 where missing).
    std::array<int, 2> routesOfGenerator(int g) const;
    // Every mapped route whose filter is v, in table order.
    std::vector<int> routesOfFilter(int v) const;
    void addSemitones(int part, int route, int semitones);

    // Steps of the patch-global translation.
    void buildRouteTable(int part);
    void switchRoutedOscillatorsOn(int part);
    bool mapGenerators(int part);
    void mapFilters(int part);
    void mapFilterEnvelopeDepths(int part);
    void mapFilterPansAndVelocity(int part);
    void applyFilterBalance(int part);
    void mapSpreads(int part);
    void mapMatrix(int part);
    void mapLfoModes(int part);
    void recordEnvelopeTypes(int part);
    void switchPitchBendToFilterOff(int part);
    void mapMainVolume(int part);
    void mapFirstEffectSlots(int part);
    void mapExactnessAndVoices(int part);
    void mapVelocityToVolume(int part);
    void mapEffectRoutesAndLaterSlots(int part);

    // One cross-modulation: source route j's oscillator modulates the routes
    // given; false when a route it needs is missing.
    void setOscillatorCrossMod(int part, int route, int sourceRoute, bool frequency, int amount);
    void setFilterCrossMod(int part, int route, int sourceRoute, int amount);

    std::string gloText(int index) const;
    int gloInt(int index) const;
    bool gloOn(int index) const;
};
