// Brunholt sounds made by hand for the import tests: the modules of the
// Brunholt model declared on their own, their values set, and their blocks
// written in the stored layout; programs made of such records, handed to a
// product object through effSetChunk as a host does; and the lines of
// "Mapper.log" a test's own sound wrote.
#pragma once

#include "import/BrunholtGlo_c.h"
#include "import/BrunholtRecords.h"
#include "import/ImportSourceModel.h"
#include "platform/os/FileSystem.h"
#include "product/Veltrana_c.h"
#include "services/FilePath_c.h"
#include "shell/ChunkPacker.h"
#include "core/ParaSet_c.h"
#include "engine/GenVeltrana_c.h"
#include "support/FakeHost.h"
#include "support/ScriptedPresenter.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace importrig
{

using brunholt::Bytes;
using brunholt::operator+;
using brunholt::packed;

// One Brunholt module with a set of its own, its values at their defaults.
template <typename Module> class Record
{
public:
    template <typename... Args> explicit Record(Args&&... args) : module(args...)
    {
        module.declareParameters(set, 1);
    }
    Record& num(int index, int value)
    {
        set->getParam(0, index)->setIntClamped(value);
        return *this;
    }
    // An enumeration's or a text's stored text, as an older version may have
    // written it.
    Record& text(int index, const char* value)
    {
        set->setText(0, index, value);
        return *this;
    }
    Bytes bytes(int order = 0) const
    {
        set->setOrder(order);
        Bytes out(static_cast<size_t>(set->sizeOfSet(0)));
        set->writeSet(out.data(), 0);
        return out;
    }

    Module module;
    ParaSet_c* set = nullptr;
};

using Patch = Record<BrunholtGlo_c>;

// A record of any tag whose block is the given words.
inline Bytes rawRecord(const char (&tag)[5], int32_t order, std::initializer_list<int32_t> words)
{
    Bytes b;
    auto put = [&b](uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    };
    put(Part_c::makeTypeCode(tag));
    put(static_cast<uint32_t>(12 + 4 * words.size()));
    put(static_cast<uint32_t>(order));
    for (int32_t w : words)
        put(static_cast<uint32_t>(w));
    return b;
}

// The importer every test program's product gets from the entry's hook-up.
inline ImportSourceModel& model(Veltrana_c& p)
{
    ForeignSoundImport* importer = p.importModel();
    if (!importer) throw std::logic_error("the product was built without its importer");
    return dynamic_cast<ImportSourceModel&>(*importer);
}

inline void start(Veltrana_c& p)
{
    p.open();
    p.setSampleRate(44100.0f);
    p.setBlockSize(256);
    p.resume();
}

// Loads the records as one program, as a host's effSetChunk does.
inline VstIntPtr loadProgram(Veltrana_c& p, const Bytes& records)
{
    Bytes chunk = packed(records);
    return p.dispatcher(effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);
}

// The lines of "Mapper.log" beside the plug-in that carry the sound name.
inline std::vector<std::string> logLinesOf(Veltrana_c& p, const std::string& soundName)
{
    std::vector<std::string> lines;
    const FilePath_c path = FilePath_c::joinText(p.modulePresets().getPlugInFolder(), "Mapper.log");
    const auto native = os::nativeReadPath(path.c_str());
    if (!native) return lines;
    std::ifstream in(*native);
    std::string line;
    const std::string key = " " + soundName + " ";
    while (std::getline(in, line))
        if (line.find(key) != std::string::npos) lines.push_back(line);
    return lines;
}

// Each test names its sound after itself, so tests running at once keep
// their log lines apart.
inline std::string uniqueName(const char* stem)
{
    static int counter = 0;
    std::ostringstream name;
    name << stem << "-" << ::getpid() << "-" << ++counter;
    return name.str();
}

// Generator g on with route value r and volume v.
inline Patch& withGenerator(Patch& p, int g, int route, int volume = -30,
                            const char* type = " Analog       ")
{
    const int at = BrunholtGlo_c::kGenStride * g;
    return p.num(BrunholtGlo_c::kFirstGenOn + at, 1)
        .num(BrunholtGlo_c::kFirstGenRoute + at, route)
        .num(BrunholtGlo_c::kFirstGenVolume + at, volume)
        .text(BrunholtGlo_c::kFirstGenType + at, type);
}

// An opened product object whose import model names its sound after the test.
class ProductRig : public ::testing::Test
{
protected:
    ProductRig()
    {
        start(plugin);
        model().soundName = name;
    }
    ~ProductRig() override { plugin.close(); }

    ImportSourceModel& model() { return importrig::model(plugin); }
    GenVeltrana_c& gen() { return plugin.voice(0).generator(); }
    int genInt(int index) { return gen().getInt(0, index); }
    int gloInt(int index) { return plugin.globalSet().getInt(0, index); }
    std::string matrixText(int index)
    {
        std::string text;
        plugin.matrixModule()->getString(0, index, text);
        return text;
    }
    // Loads the records as a program; true when every record was taken.
    bool load(const Bytes& records)
    {
        plugin.setImportComplete(true);
        EXPECT_GT(loadProgram(plugin, records), 0);
        return plugin.isImportComplete();
    }
    std::vector<std::string> log() { return logLinesOf(plugin, name); }

    testsupport::ScriptedPresenter presenter;
    testsupport::FakeHost host;
    Veltrana_c plugin{testsupport::FakeHost::callback()};
    // The test's thread plays the host's user-interface thread and holds the
    // lock throughout, so the idle timer's flush never runs beside a direct call.
    testsupport::UiLockHeld held{plugin};
    const std::string name = uniqueName("SoundMapper");
};

} // namespace importrig
