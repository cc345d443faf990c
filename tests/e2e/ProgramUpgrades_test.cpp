// An old program through the built plug-in: a program stored at preset
// version 950, handed over with effSetChunk, comes back with its matrix
// amounts in today's meaning, as the host's parameter displays show.
#include "instrument/Matrix_c.h"
#include "product/Veltrana_c.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{

constexpr int kFirstMatrixAmountParameter = 443;

// A program as version 950 stored it, made by the product object itself.
std::vector<uint8_t> version950Program()
{
    Veltrana_c maker(FakeHost::callback());
    testsupport::UiLockHeld held{maker}; // as the host's dispatcher and the editor hold it
    maker.open();
    maker.setSampleRate(44100.0f);
    Part_c& matrix = *maker.matrixModule();
    const struct
    {
        const char* source;
        const char* destination;
        int amount;
    } slots[] = {{"LFO 1", "Mod 1 Env$Attack", -3333}, {"Mod Wheel", "Matrix   $Depth 1", 7000}};
    for (int k = 0; k < 2; ++k)
    {
        matrix.setString(0, Matrix_c::kFirstSource + k, slots[k].source);
        matrix.setString(0, Matrix_c::kFirstDestination + k, slots[k].destination);
        matrix.setInt(0, Matrix_c::kFirstAmount + k, slots[k].amount);
    }
    maker.globalSet().setInt(0, VeltranaGlo_c::kDspVersion, 950);
    void* data = nullptr;
    const VstIntPtr size = maker.dispatcher(effGetChunk, 1, 0, &data, 0.0f);
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> program =
        size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
    maker.close();
    return program;
}

} // namespace

TEST(ProgramUpgrades, AVersion950ProgramLoadsWithTodaysMatrixAmounts)
{
    FakeHost host;
    std::vector<uint8_t> program = version950Program();
    ASSERT_FALSE(program.empty());

    PluginLibrary library;
    const auto started = testsupport::startInstance(library, 44100.0f, 0);
    ASSERT_NE(started, nullptr);
    PluginInstance& plugin = *started;
    EXPECT_EQ(
        plugin.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(program.size()), program.data()),
        static_cast<VstIntPtr>(program.size()));
    // Halved: an envelope time amount; doubled and clamped: a unipolar
    // source on another slot's amount.
    EXPECT_EQ(plugin.text(effGetParamDisplay, kFirstMatrixAmountParameter), "-0.1666");
    EXPECT_EQ(plugin.text(effGetParamDisplay, kFirstMatrixAmountParameter + 1), "1.0000");
    plugin.dispatch(effMainsChanged, 0, 0);
}
