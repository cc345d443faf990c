// The product driven through its AEffect as a host drives it: opened with
// settings of its own, at 44.1 kHz with blocks of kFrames, and resumed; put
// away again with the fixture.
#pragma once

#include "product/Veltrana_c.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace testsupport
{

class RunningProduct : public ::testing::Test
{
protected:
    static constexpr VstInt32 kFrames = 256;

    RunningProduct()
    {
        plugin = new Veltrana_c(FakeHost::callback());
        effect = plugin->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, 44100.0f);
        dispatch(effSetBlockSize, 0, kFrames);
        dispatch(effMainsChanged, 0, 1);
    }
    ~RunningProduct() override
    {
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose); // deletes the object
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, nullptr, opt);
    }

    TempDir temp;
    ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    FakeHost host;
    Veltrana_c* plugin = nullptr;
    AEffect* effect = nullptr;
};

} // namespace testsupport
