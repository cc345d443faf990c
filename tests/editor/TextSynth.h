// A stand-in plug-in whose parameters have the declarations the text
// controls read: a number with one decimal, a decibel level, grouped and
// plain enumerations, a small integer and an on/off switch, each mapped to a
// tag of its own and named after it.
#pragma once

#include "support/FakeHost.h"
#include "support/ModuleFixture.h"
#include "support/StandInSynth.h"

#include <string>
#include <vector>

namespace texttest
{

// Tags of the parameters.
enum : int
{
    kLevel = 10,  // numeric 0..1000, 1 decimal
    kGain = 11,   // decibel, -300..60
    kDest = 12,   // grouped enumeration, 9 entries
    kSync = 13,   // "Off", "1/4", "1/8", "1/16"
    kSteps = 14,  // integer 0..10
    kSwitch = 15, // on/off
    kHue = 16,    // numeric 0..1000, colour of a label
    kHidden = 17, // named "-"
};

// Entry texts of width cells, each padded with blanks.
inline std::string cells(const std::vector<std::string>& texts, size_t width)
{
    std::string out;
    for (std::string t : texts)
    {
        t.resize(width, ' ');
        out += t;
    }
    return out;
}

inline const std::string& destinationNames()
{
    static const std::string names =
        cells({"Off", "Osc 1$Pitch", "Osc 1$Gain", "Osc 1$Pan", "Flt$Cut", "Osc 1$Wide",
               "Osc 1$Shape", "Osc 1$Sync", "Osc 1$Last"},
              12);
    return names;
}

inline const std::string& syncNames()
{
    static const std::string names = cells({"Off", "1/4", "1/8", "1/16"}, 5);
    return names;
}

class TextModule : public testsupport::FakeModule
{
public:
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, kColumns);
        if (paraSet_->isDeclared()) return;
        Parameter_c* row = paraSet_->getRow(0);
        row[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 100);
        row[1].defineNumeric("Level", "", 0.0f, 0, 1000, 1, 0);
        row[2].defineDecibel("Gain", -60, 12, 0, false);
        row[3].defineEnum("Dest", "", 0, 8, 12, 0, destinationNames().c_str(), nullptr);
        row[4].defineEnum("Sync", "", 0, 3, 5, 0, syncNames().c_str(), nullptr);
        row[5].defineInteger("Steps", 0, 10, 5);
        row[6].defineOnOff("Switch", 0);
        row[7].defineNumeric("Hue", "", 0.0f, 0, 1000, 0, 0);
        row[8].defineNumeric("Hidden", "", 0.0f, 0, 1000, 0, 0);
        for (int i = 9; i < kColumns; ++i)
            row[i].defineNumeric("Value", "", 0.0f, 0, kMaximum, 0, 0);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
};

class TextSynth : public testsupport::StandInSynth
{
public:
    TextSynth() : StandInSynth(testsupport::FakeHost::callback()) {}
    ~TextSynth() override { close(); }
    void open() override
    {
        if (lifeCycle().isOpen) return;
        StandInSynth::open();
        if (!lifeCycle().isOpen) return;
        int row = -1;
        moduleTable().registerModuleRow(&row, &module, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        const char* names[] = {"Level", "Gain", "Dest", "Sync", "Steps", "Switch", "Hue", "-"};
        for (int i = 0; i < 8; ++i)
            parameterService()
                .parameterMapEntry(kLevel + i)
                ->set(kLevel + i, names[i], true, -1, 0, &module, i + 1, false);
    }
    void setParameterAutomated(VstInt32 index, float value) override
    {
        sent.emplace_back(index, value);
        StandInSynth::setParameterAutomated(index, value);
    }
    void executeIdleCommand(const CmdEntry& e) override
    {
        idle.push_back({int(e.type & 0xff), e.a, e.b});
    }
    // The value the tag's parameter holds, as an integer of its declaration.
    void store(int tag, int value) { module.storeInt(0, tag - kLevel + 1, value); }

    struct Command
    {
        int type, a, b;
        bool operator==(const Command&) const = default;
    };
    TextModule module;
    std::vector<std::pair<int, float>> sent;
    std::vector<Command> idle;
};

} // namespace texttest
