// Modules and a plug-in object for tests of the module table and the
// parameter map: FakeModule keeps its values in a shared table of sets and
// records what the plug-in object asks of it; MapSynth puts two of them in
// the settings rows, registers product rows at open and maps a handful of
// entries.
#pragma once

#include "instrument/Instrument_c.h"
#include "shell/CmdEntry.h"
#include "shell/EPAS_c.h"
#include "core/Lock_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/Part_c.h"
#include "shell/Synth.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{

constexpr uint32_t typeCode(const char (&code)[5])
{
    return Part_c::makeTypeCode(code);
}

// True when a thread other than the caller can take the lock at once.
inline bool lockFreeForOthers(Lock_c& lock)
{
    bool free = false;
    std::thread probe(
        [&]
        {
            free = lock.tryLock();
            if (free) lock.unlock();
        });
    probe.join();
    return free;
}

// A module whose set holds kColumns whole numbers 0..1000 (normalized in
// steps of 0.001), recording what the plug-in object asks of it.
class FakeModule : public Part_c
{
public:
    static constexpr int kColumns = 24;
    static constexpr int kMaximum = 1000;

    explicit FakeModule(uint32_t tag = typeCode("TST0"), int part = 0) : tag(tag), part(part)
    {
        active_ = true;
    }

    uint32_t getTypeId() const override { return tag; }
    void setSynth(ModuleHost* s) override
    {
        synth = &static_cast<SynthModuleHost*>(s)->synth();
        Part_c::setSynth(s);
    }
    void attach(ModuleHost* s, NoteFreqTable_c* tuning) override
    {
        ++attachCalls;
        Part_c::attach(s, tuning);
    }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        ++declareCalls;
        declaredSets = setCount;
        createParaSet(holder, setCount, kColumns);
        if (paraSet_->isDeclared()) return;
        Parameter_c* row = paraSet_->getRow(0);
        row[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 100);
        for (int i = 1; i < kColumns; ++i)
            row[i].defineNumeric("Value", "dB", 0.0f, 0, kMaximum, 0, 0);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    void setSampleRate(float rateHz) override
    {
        rate = rateHz;
        Part_c::setSampleRate(rateHz);
    }
    void notify(int kind, int s, int parameter) override
    {
        notifications.push_back({kind, s, parameter});
    }
    void resetState() override { ++resets; }
    void onParamChanged(int s, int parameter) override
    {
        changes.push_back({0, s, parameter});
        Part_c::onParamChanged(s, parameter);
        if (onChange) onChange(s, parameter);
    }
    void setPendingInput(InBuffer2_c* b) override
    {
        input = b;
        Part_c::setPendingInput(b);
    }
    void setPendingOutput(InBuffer2_c* b) override
    {
        output = b;
        Part_c::setPendingOutput(b);
    }
    void formatCurrent(int s, int index, std::string& text) const override
    {
        if (valueText.empty())
            Part_c::formatCurrent(s, index, text);
        else
            text = valueText;
    }

    // Writes the set without telling the module.
    void store(int s, int index, float value) { paraSet_->setNormalized(s, index, value); }
    void storeInt(int s, int index, int value) { paraSet_->setInt(s, index, value); }
    // Switched on or off as a slot switches its effect, and active to match.
    void setActive(bool on)
    {
        active_ = on;
        enabled_ = on;
    }

    struct Event
    {
        int kind;
        int set;
        int parameter;
    };

    uint32_t tag;
    int part;
    std::string valueText;
    Synth* synth = nullptr;
    int declaredSets = 0;
    int declareCalls = 0;
    int attachCalls = 0;
    int resets = 0;
    float rate = -1.0f;
    InBuffer2_c* input = nullptr;
    InBuffer2_c* output = nullptr;
    std::vector<Event> notifications;
    std::vector<Event> changes;
    std::function<void(int, int)> onChange;
};

// The product's figures: 2559 map entries, 1229 host parameters, stride 4096.
class MapSynth : public Synth
{
public:
    static constexpr int kTotal = 2559;
    static constexpr int kHost = 1229;
    static constexpr int kExcluded = 1228;
    static constexpr int kLearnExcluded = 1278;

    // Map entries of the fixture.
    static constexpr int kPlain = 5;         // product module, parameter 5, current part
    static constexpr int kBeyondHost = 1300; // product module, parameter 6
    static constexpr int kExcludedEntry = kExcluded;
    static constexpr int kMute = 20;
    static constexpr int kSolo = 21;
    static constexpr int kProgramEntry = 22;
    static constexpr int kReadOnly = 30;
    static constexpr int kHidden = 40;
    static constexpr int kLongText = 50;
    static constexpr int kPartOne = 60; // part 1, switches the current part
    static constexpr int kEditPartEntry = 70;
    static constexpr int kEffectEntry = 80;
    static constexpr int kFar = 576; // where 1,000,000 lands

    // By default the test's thread plays the host's user-interface thread and
    // holds the user-interface lock for the object's life, as the dispatcher
    // would around each call, so the idle timer runs no flush beside the
    // test's direct calls.
    enum class UiLock
    {
        held,
        free
    };

    explicit MapSynth(audioMasterCallback host, int parts = 1, bool acceptFigures = true,
                      UiLock uiLockMode = UiLock::held)
        : Synth(host, parts, 1, 8, acceptFigures ? kTotal : 1, kHost, 4096, parts, 4, 0, 1, 0, 0,
                "MapSynth", "MAP1", "1.0.0", true, true),
          settings(typeCode("SYG0")), partSettings(typeCode("SYG1")), product(typeCode("TST0")),
          longText(typeCode("TST1")), effect(typeCode("VEQ5")),
          holdsUiLock(uiLockMode == UiLock::held && getUiLock().lock())
    {
        longText.valueText = "a value text far longer than twenty-three characters";
        for (int p = 0; p < parts; ++p)
            instrumentObjects.push_back(std::make_unique<Instrument_c>(2, false));
    }

    // Closing first stops the idle timer before this object's part of it goes.
    ~MapSynth() override
    {
        close();
        if (holdsUiLock) getUiLock().unlock();
    }

    void open() override
    {
        if (lifeCycle().isOpen) return;
        Synth::open();
        Instrument_c** instruments = openTables().instruments();
        if (!instruments) return;
        for (int p = 0; p < figures().getPartCount(); ++p)
            instruments[p] = instrumentObjects[p].get();
        int row = -1;
        moduleTable().registerModuleRow(&row, &product, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        moduleTable().registerModuleRow(&row, &longText, 3, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        moduleTable().registerModuleRow(&row, &effect, 4, 1, ModuleTable::kSetsPerEffectSlot,
                                        ModuleTable::kStoredWhileActive);
        entry(kPlain, "Plain", -1, &product, kPlain);
        entry(kBeyondHost, "Beyond", -1, &product, 6);
        entry(kExcludedEntry, "Marker", -1, &product, 7);
        entry(kMute, "Mute", -1, &partSettings, 4);
        entry(kSolo, "Solo", -1, &partSettings, 5);
        entry(kProgramEntry, "Program", -1, &partSettings, 1);
        entry(kReadOnly, "Locked", -1, &product, 8, true);
        entry(kHidden, "-", -1, &product, 9);
        entry(kLongText, "Long", -1, &longText, 1);
        entry(kPartOne, "Part One", 1, &product, 10);
        entry(kEditPartEntry, "Edit Ins", -1, &settings, 1);
        entry(kEffectEntry, "Effect", 0, &effect, 2);
        entry(kFar, "Far", -1, &product, 11);
        parameterService().changeMarkerParameter = kExcluded;
        parameterService().learnExcludedParameter = kLearnExcluded;
        lifeCycle().isOpen = lifeCycle().hasResources();
    }

    void entry(int l, const char* name, int code, Part_c* owner, int index, bool readOnly = false)
    {
        parameterService().parameterMapEntry(l)->set(l, name, true, code, 0, owner, index,
                                                     readOnly);
    }

    void outputsChanged() override {}

    // Renders one block so that the first-block rules are passed.
    void renderOneBlock()
    {
        if (!lifeCycle().rateUsable) setSampleRate(44100.0f);
        std::vector<float> left(64), right(64);
        float* outputs[] = {left.data(), right.data()};
        processReplacing(nullptr, outputs, 64);
    }

    struct Posted
    {
        int type;
        int first;
        int second;
    };
    std::vector<Posted> posted;
    // The commands queued for the audio side so far, executed now.
    const std::vector<Posted>& drainPosted()
    {
        commandQueues().flushAudioQueue();
        return posted;
    }

    std::vector<std::pair<int, float>> undoRecords;
    std::vector<int> initialisedAfterProgram;
    std::atomic<int> linkNotifications{0};
    Lock_c* lockOverride = nullptr;
    bool overrideLock = false;

    FakeModule settings;
    FakeModule partSettings;
    FakeModule product;
    FakeModule longText;
    FakeModule effect;
    std::vector<std::unique_ptr<Instrument_c>> instrumentObjects;

    using Synth::paramSetLockOf;

protected:
    // The fixture's recording modules stand in rows 0 and 1 for the settings.
    void registerSettingsRows() override
    {
        int row = -1;
        moduleTable().registerModuleRow(&row, &settings, 0, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kNeverInPrograms);
        moduleTable().registerModuleRow(&row, &partSettings, 0, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kNeverInPrograms);
    }
    void executeAudioCommand(const CmdEntry& record) override
    {
        posted.push_back({static_cast<int>(record.type), record.a, record.b});
        Synth::executeAudioCommand(record);
    }
    void recordUndo(int g, Part_c* owner, int parameterIndex, float value) override
    {
        undoRecords.push_back({g, value});
        Synth::recordUndo(g, owner, parameterIndex, value);
    }
    void reportParameterChange(int l, bool withLinks) override
    {
        if (withLinks) ++linkNotifications;
        Synth::reportParameterChange(l, withLinks);
    }
    int partOfObject(const Part_c* object) const override
    {
        return static_cast<const FakeModule*>(object)->part;
    }
    void initInstrumentAfterProgram(int part) override { initialisedAfterProgram.push_back(part); }
    Lock_c* paramSetLockOf(int kind, int part) override
    {
        return overrideLock ? lockOverride : Synth::paramSetLockOf(kind, part);
    }

private:
    bool holdsUiLock;
};

} // namespace testsupport
