// Every module type's parameter declarations, walked once: each set the
// product's module table holds, its settings, tuning and MIDI-learn sets, the
// sets of the sound-import model, the module types the product does not build
// (declared on their own), and every host parameter the map names. Each declared column must be
// usable (a name, a range that holds its default, enumeration cells for every value of the range,
// decimals a display can print) and every host parameter must reach a declared column.
//
// With VELTRANA_DECLARATION_DUMP naming a file, the walk also writes every
// declaration, value and display text there, so a change meant to keep them
// can be compared before and after, byte for byte.
#include "core/ParaSet_c.h"
#include "core/NoteFreqTable_c.h"
#include "core/Parameter_c.h"
#include "engine/Smoother_c.h"
#include "import/EnvDAD_c.h"
#include "import/ImportSourceModel.h"
#include "import/LFOSimp_c.h"
#include "product/Veltrana_c.h"
#include "instrument/ECS3_c.h"
#include "shell/EPAS_c.h"
#include "core/SysGlo_c.h"
#include "support/FakeHost.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

std::string tagText(uint32_t tag)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

uint32_t bitsOf(float x)
{
    uint32_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

const char* orNull(const char* s)
{
    return s ? s : "(null)";
}

// The parts of a declaration a host, a file or the editor can see.
void writeInfo(std::ostream& out, const ParaInfo& d)
{
    out << "kind=" << d.type << " name=\"" << orNull(d.name) << "\" unit=\"" << orNull(d.unit)
        << "\" range=" << d.minimum << ".." << d.maximum << " default=" << d.defaultValue
        << " curve=" << std::hex << bitsOf(d.curve) << std::dec << " width=" << d.width
        << " pow=" << d.powerOfTen << " step=" << std::hex << bitsOf(d.step) << std::dec
        << " flags=" << d.flags;
    if (d.names) out << " names=\"" << d.names << "\"";
    if (d.altNames)
        for (const char* const* a = d.altNames; *a; ++a)
            out << " alt=\"" << *a << "\"";
}

void writeValue(std::ostream& out, const Parameter_c& p)
{
    char text[Parameter_c::kMaxTextLength + 1] = {};
    p.getText(text);
    std::string shown;
    p.formatCurrent(shown);
    out << " value=" << p.getValue() << " norm=" << std::hex << bitsOf(p.getNormalized())
        << " scaled=" << bitsOf(p.getScaled()) << " gain=" << bitsOf(p.getGain()) << std::dec
        << " floats=" << p.getArrayCount() << " text=\"" << text << "\" shown=\"" << shown << "\"";
}

// The display at a few positions and the positions the display steps take.
void writeDisplays(std::ostream& out, const Parameter_c& p)
{
    static constexpr float kPositions[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f};
    for (float x : kPositions)
    {
        std::string shown;
        p.formatNormalized(x, shown);
        out << " [" << x << "]=\"" << shown << "\"/" << p.calcValueFromNormalized(x);
    }
    out << " defaultNorm=" << std::hex << bitsOf(p.getDefaultNormalized())
        << " stepUp=" << bitsOf(p.getStepSize(1)) << std::dec;
}

// Checks one declared column; `where` names it in a failure.
void checkColumn(const Parameter_c& p, const std::string& where)
{
    const ParaInfo& d = *p.getInfo();
    // Blank names stand in the imported layouts for columns kept only for
    // their stored word; a missing one is a row the table forgot.
    ASSERT_NE(d.name, nullptr) << where;
    switch (d.type)
    {
    case ParaInfo::kNumeric:
    case ParaInfo::kInteger:
    case ParaInfo::kNote:
    case ParaInfo::kDecibel:
    case ParaInfo::kBalance:
    case ParaInfo::kNone:
    case ParaInfo::kOnOff:
    case ParaInfo::kEnum:
        EXPECT_LE(d.minimum, d.defaultValue) << where;
        EXPECT_LE(d.defaultValue, d.maximum) << where;
        break;
    default:
        break;
    }
    if (d.type == ParaInfo::kNumeric || d.type == ParaInfo::kNote || d.type == ParaInfo::kBalance)
    {
        EXPECT_GE(d.width, 0) << where;
        EXPECT_LE(d.width, Parameter_c::kMaxDecimals) << where;
    }
    if (d.type == ParaInfo::kEnum || d.type == ParaInfo::kOnOff)
    {
        ASSERT_NE(d.names, nullptr) << where;
        ASSERT_GT(d.width, 0) << where;
        const size_t cells = std::strlen(d.names) / static_cast<size_t>(d.width);
        // Every value of the range has a cell of its own.
        EXPECT_GE(cells, static_cast<size_t>(d.maximum - d.minimum + 1)) << where;
        for (const char* const* a = d.altNames; a && *a; ++a)
        {
            EXPECT_EQ(std::strlen(*a) % static_cast<size_t>(d.width), 0u)
                << where << " older names \"" << *a << "\"";
        }
    }
    if (d.type == ParaInfo::kText && d.names)
    {
        EXPECT_LE(std::strlen(d.names), static_cast<size_t>(Parameter_c::kMaxTextLength)) << where;
    }
    if (d.type == ParaInfo::kFloatArray)
    {
        EXPECT_EQ(p.getArrayCount(), d.width) << where;
    }
}

class DeclarationWalk
{
public:
    explicit DeclarationWalk(std::ostream* dump) : dump_(dump) {}

    // Every column of every row; a row's column that shares row 0's
    // declaration writes only its value.
    void walk(const ParaSet_c& set, const std::string& label)
    {
        if (!seen_.insert(&set).second) return;
        ++sets_;
        const std::string where = label + " " + tagText(set.getTypeCode());
        EXPECT_TRUE(set.isDeclared()) << where;
        if (dump_)
            *dump_ << "set " << where << " order=" << set.getOrder()
                   << " rows=" << set.getSetCount() << " columns=" << set.getParamsPerSet() << "\n";
        const Parameter_c* first = set.getRow(0);
        for (int s = 0; s < set.getSetCount(); ++s)
        {
            const Parameter_c* row = set.getRow(s);
            for (int i = 0; i < set.getParamsPerSet(); ++i)
            {
                const Parameter_c& p = row[i];
                const bool declared = p.getInfo() && p.getType() != ParaInfo::kUndeclared;
                const std::string at =
                    where + " row " + std::to_string(s) + " column " + std::to_string(i);
                if (declared && (s == 0 || p.getInfo() != first[i].getInfo()))
                {
                    checkColumn(p, at);
                    ++columns_;
                }
                if (!dump_) continue;
                *dump_ << " " << s << ":" << i;
                if (!declared)
                {
                    *dump_ << " undeclared\n";
                    continue;
                }
                if (s == 0 || p.getInfo() != first[i].getInfo())
                {
                    *dump_ << " ";
                    writeInfo(*dump_, *p.getInfo());
                    writeDisplays(*dump_, p);
                }
                writeValue(*dump_, p);
                *dump_ << "\n";
            }
        }
    }

    int sets() const { return sets_; }
    int columns() const { return columns_; }

private:
    std::ostream* dump_;
    std::set<const ParaSet_c*> seen_;
    int sets_ = 0;
    int columns_ = 0;
};

class DeclarationTables : public ::testing::Test
{
protected:
    DeclarationTables() : plugin(std::make_unique<Veltrana_c>(FakeHost::callback()))
    {
        plugin->resume();
    }

    FakeHost host;
    std::unique_ptr<Veltrana_c> plugin;
    testsupport::UiLockHeld held{*plugin};
};

} // namespace

TEST_F(DeclarationTables, EveryModuleSetAndHostParameterIsWellFormed)
{
    std::ostringstream dump;
    const char* dumpPath = std::getenv("VELTRANA_DECLARATION_DUMP");
    DeclarationWalk walk(dumpPath ? &dump : nullptr);

    std::set<uint32_t> types;
    for (int r = 0; r < plugin->moduleTable().getModuleRowCount(); ++r)
    {
        const ModuleTable::ModuleRow* row = plugin->moduleTable().getModuleRow(r);
        if (!row || !row->objects) continue;
        for (int c = 0; c <= row->count; ++c)
            if (const Part_c* object = row->objects[static_cast<size_t>(c)])
                if (const ParaSet_c* set = object->getParaSet())
                {
                    types.insert(set->getTypeCode());
                    walk.walk(*set, "row " + std::to_string(r));
                }
    }

    for (const Part_c* object :
         {static_cast<const Part_c*>(plugin->settingsSets().systemSettings()),
          static_cast<const Part_c*>(plugin->settingsSets().tuningTable()),
          static_cast<const Part_c*>(plugin->settingsSets().midiLearnMap())})
    {
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->getParaSet(), nullptr);
        types.insert(object->getParaSet()->getTypeCode());
        walk.walk(*object->getParaSet(), "settings");
    }

    // The import model declares its modules when the product binds it.
    auto* model = dynamic_cast<ImportSourceModel*>(plugin->importModel());
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->isBound());
    const ParaSet_c* importSets[] = {model->advLfoSet,     model->gloSet,        model->waveSetSet,
                                     model->oscDigitalSet, model->oscAnalogSet,  model->oscNoiseSet,
                                     model->stepSeqSet,    model->chorusSet,     model->panSet,
                                     model->saturatorSet,  model->filterMoogSet, model->filterSvSet,
                                     model->filterXmSet,   model->filterCombSet, model->envAdsfrSet,
                                     model->env5sSet,      model->delaySet};
    for (const ParaSet_c* set : importSets)
    {
        ASSERT_NE(set, nullptr);
        types.insert(set->getTypeCode());
        walk.walk(*set, "import");
    }

    // Types no product object is made of, each with a set of its own.
    Smoother_c smoother;
    LFOSimp_c simpleLfo;
    EnvDAD_c dadEnvelope;
    for (Part_c* module : {static_cast<Part_c*>(&smoother), static_cast<Part_c*>(&simpleLfo),
                           static_cast<Part_c*>(&dadEnvelope)})
    {
        ParaSet_c* set = nullptr;
        module->declareParameters(set, 1);
        ASSERT_NE(set, nullptr);
        types.insert(set->getTypeCode());
        walk.walk(*set, "own");
    }

    // Every host parameter reaches a declared column of its module.
    AEffect* effect = plugin->getAeffect();
    ASSERT_GT(effect->numParams, 0);
    for (int g = 0; g < effect->numParams; ++g)
    {
        char name[256] = {}, label[256] = {}, shown[256] = {};
        effect->dispatcher(effect, effGetParamName, g, 0, name, 0.0f);
        effect->dispatcher(effect, effGetParamLabel, g, 0, label, 0.0f);
        effect->dispatcher(effect, effGetParamDisplay, g, 0, shown, 0.0f);
        EXPECT_GT(std::strlen(name), 0u) << "host parameter " << g;
        Part_c* owner = nullptr;
        int index = -1, part = -1;
        const bool mapped = plugin->parameterService().mapGlobalParameter(g, &owner, &index, &part);
        if (mapped)
        {
            const Parameter_c* p = owner->getParam(part, index);
            ASSERT_NE(p, nullptr) << "host parameter " << g;
            EXPECT_NE(p->getType(), ParaInfo::kUndeclared) << "host parameter " << g;
        }
        if (dumpPath)
        {
            dump << "host " << g << " \"" << name << "\" \"" << label << "\" \"" << shown
                 << "\" value=" << std::hex << bitsOf(effect->getParameter(effect, g)) << std::dec;
            if (mapped)
            {
                dump << " -> " << tagText(owner->getTypeId()) << " part " << part << " column "
                     << index;
                for (float x : {0.0f, 0.3f, 0.7f, 1.0f})
                {
                    std::string at;
                    owner->formatValue(part, index, x, at);
                    dump << " [" << x << "]=\"" << at << "\"";
                }
            }
            dump << "\n";
        }
    }

    if (dumpPath)
    {
        dump << "sets " << walk.sets() << " columns " << walk.columns() << " types";
        for (uint32_t t : types)
            dump << " " << tagText(t);
        dump << "\n";
        std::ofstream(dumpPath, std::ios::binary) << dump.str();
    }
    EXPECT_GT(walk.sets(), 0);
}
