// Every Brunholt voice filter type sounds the same whether a signal comes in
// calls of 64 samples or of 8, 16 or 32 (the control ticks fall on the same
// samples; the ladder keeps its state in single precision between calls, so
// its samples may differ in the last bits), and stays finite at full input
// with full resonance.
#include "import/FilterMoog_c.h"
#include "import/FilterSV3_c.h"
#include "import/FilterXM_c.h"
#include "core/ParaSet_c.h"

#include "VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using namespace importtest;

struct Rigged
{
    std::unique_ptr<VariatorTone_c> filter;
    ParaSet_c* holder = nullptr;
    VoiceRig rig;
};

struct Case
{
    const char* name;
    std::function<void(Rigged&)> build; // declares, sets the type, attaches the streams
};

// One case per type from first to last: a fresh T, its streams attached by
// `attach`, declared at 44100 Hz with the type set and a note started.
template <class T, class Attach>
void addCases(std::vector<Case>& all, const char* name, int first, int last, Attach attach)
{
    for (int type = first; type <= last; ++type)
        all.push_back({name, [type, attach](Rigged& r)
                       {
                           auto f = std::make_unique<T>();
                           attach(*f, r.rig);
                           r.filter = std::move(f);
                           r.filter->declareParameters(r.holder, 1);
                           r.filter->setSampleRate(44100.0f);
                           r.rig.bind(*r.filter);
                           r.filter->setInt(0, T::kType, type);
                           Note_c note;
                           note.setKeyVelocity(64, 100);
                           r.filter->startNote(0, note, 0);
                       }});
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    addCases<FilterMoog_c>(
        all, "ladder", FilterMoog_c::kLp12, FilterMoog_c::kHp12,
        [](FilterMoog_c& f, VoiceRig& rig)
        { f.attach(rig.cutoff.data(), rig.resonance.data(), rig.level.data(), nullptr); });
    addCases<FilterSV3_c>(
        all, "state-variable", FilterSV3_c::kLp12, FilterSV3_c::kLp2Plus,
        [](FilterSV3_c& f, VoiceRig& rig)
        { f.attach(nullptr, rig.cutoff.data(), rig.resonance.data(), rig.level.data(), nullptr); });
    addCases<FilterXM_c>(
        all, "multimode", FilterXM_c::kLp12, FilterXM_c::kFlat,
        [](FilterXM_c& f, VoiceRig& rig)
        { f.attach(nullptr, rig.cutoff.data(), rig.resonance.data(), rig.level.data(), nullptr); });
    return all;
}

TEST(VoiceFilters, SplitCallsGiveTheSameSound)
{
    const auto x = sine(4096, 700.0, 44100.0, 0.4f);
    int index = 0;
    for (const Case& c : cases())
    {
        Rigged whole;
        c.build(whole);
        whole.rig.cutoff = steady(0.55f);
        whole.rig.resonance = steady(0.6f);
        const auto reference = whole.rig.run(*whole.filter, x, 64);
        for (int chunk : {8, 16, 32})
        {
            Rigged split;
            c.build(split);
            split.rig.cutoff = steady(0.55f);
            split.rig.resonance = steady(0.6f);
            const auto y = split.rig.run(*split.filter, x, chunk);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR(y[i], reference[i], 1e-5f)
                    << c.name << " case " << index << " chunk " << chunk << " at " << i;
        }
        ++index;
    }
}

TEST(VoiceFilters, FullInputAtFullResonanceStaysFinite)
{
    int index = 0;
    for (const Case& c : cases())
    {
        for (float cutoff : {0.0f, 0.5f, 1.0f})
        {
            Rigged r;
            c.build(r);
            r.rig.cutoff = steady(cutoff);
            r.rig.resonance = steady(1.0f);
            const auto y = r.rig.run(*r.filter, sine(8192, 200.0 + 3000.0 * cutoff, 44100.0, 1.0f));
            for (float v : y)
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0f)
                    << c.name << " case " << index << " " << cutoff;
        }
        ++index;
    }
}

} // namespace
