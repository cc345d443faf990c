/*
 * Tests how the system settings survive between instances and processes through a file-backed
 * registry. Each SystemSettings starts from defaults and sees stored values once it loads; a later
 * change writes the whole set back as one hex text. The fixture points the user and machine
 * configuration folders into a scratch directory, so tests share no stored state. Further cases
 * cover the fallback to machine settings, the splitting of preset paths, and damaged values.
 */
#include "core/SysGlo_c.h"

#include "platform/os/Registry.h"
#include "services/HexText.h"
#include "services/RegistryValues.h"
#include "core/ParaSet_c.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// One system settings module as open builds it.
struct SystemSettings
{
    // Leaves the module at its defaults without loading, so a test decides when the store is first
    // read.
    explicit SystemSettings(bool startupSwitch = false) : glo("Veltrana", startupSwitch)
    {
        glo.declareGlobalParameters(holder);
        holder->resetAll();
    }
    int get(int index) const { return glo.getInt(0, index); }
    std::string text(int index) const
    {
        std::string out;
        glo.getString(0, index, out);
        return out;
    }
    std::string shown(int index) const
    {
        std::string out;
        glo.formatCurrent(0, index, out);
        return out;
    }

    ParaSet_c* holder = nullptr;
    SysGlo_c glo;
};

class SystemSettingsStore : public ::testing::Test
{
protected:
    fs::path userStore() const { return temp.path() / "cfg" / "Korbeth" / "registry"; }

    // Must stay the first member: the two below build their paths from it, and they are destroyed
    // before it.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
};

// Runs body in a forked child; its exit status is the result.
template <typename Body> int inChildProcess(Body body)
{
    const pid_t pid = ::fork();
    // _exit ends the child without running the exit handlers and static destructors it inherited
    // from the test program.
    if (pid == 0) ::_exit(body());
    // If the wait fills in nothing, -1 does not read as a normal exit, so the function returns -1.
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SystemSettingsStore, DefaultsHoldWithAnEmptyStore)
{
    SystemSettings s;
    // The qualified call reaches the base's result, which tells whether a block was read. An empty
    // store gives false but still counts as loaded.
    EXPECT_FALSE(s.glo.SysGloBase_c::loadSettings()); // no block was read
    EXPECT_TRUE(s.glo.isLoaded());
    EXPECT_TRUE(s.glo.loadSettings());
    EXPECT_EQ(s.glo.getTypeId(), Part_c::makeTypeCode("SYPS"));
    EXPECT_EQ(s.get(SysGlo_c::kGuiResolution), 0);
    EXPECT_EQ(s.shown(SysGlo_c::kGuiResolution), "M ");
    EXPECT_TRUE(s.glo.isOn(0, SysGlo_c::kAcceptProgramChange));
    EXPECT_EQ(s.get(SysGlo_c::kVelCurve), 9);
    EXPECT_EQ(s.shown(SysGlo_c::kAtSource), "Aftertouch   ");
    EXPECT_EQ(s.shown(SysGlo_c::kVersion), "2.00");
    EXPECT_EQ(s.text(SysGlo_c::kDefaultLibraryPath), "");
    EXPECT_FALSE(fs::exists(userStore() / "VeltranaSysGlo")); // loading writes nothing
}

TEST_F(SystemSettingsStore, OneChangeStoresTheWholeSetForTheNextProcess)
{
    SystemSettings s;
    s.glo.loadSettings();
    // A single change is enough to write the set; there is no separate save call.
    s.glo.setInt(0, SysGlo_c::kGuiResolution, 2);

    std::string text;
    ASSERT_TRUE(readRegistryString("VeltranaSysGlo", text));
    // The type code is stored low byte first, so its four letters appear in reverse order.
    EXPECT_TRUE(text.starts_with("53505953")) << text.substr(0, 16); // "SYPS", letters reversed
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const std::vector<uint8_t> block = bytesFromHexText(text);
    // Used for its length alone: the stored block must be exactly as long as the set says it is.
    const std::vector<uint8_t> written(static_cast<size_t>(s.holder->sizeOfSet(0)));
    ASSERT_EQ(block.size(), written.size());
    // Joins bytes 4 and 5, low byte first, into the block's own record of its length.
    EXPECT_EQ(block[4] | block[5] << 8, static_cast<int>(block.size())); // size word

    // The child builds a fresh instance, so the value it sees comes from the store and not from
    // memory copied by the fork.
    const int child = inChildProcess(
        []
        {
            SystemSettings other;
            other.glo.loadSettings();
            return other.get(SysGlo_c::kGuiResolution) == 2 &&
                           other.shown(SysGlo_c::kGuiResolution) == "XL"
                       ? 0
                       : 1;
        });
    EXPECT_EQ(child, 0);
}

TEST_F(SystemSettingsStore, AChangeBeforeTheFirstLoadGivesWayToTheStoredValues)
{
    {
        SystemSettings first;
        first.glo.loadSettings();
        first.glo.setInt(0, SysGlo_c::kVelCurve, 3);
    }
    SystemSettings second;
    // The first change triggers the load, and the stored values then overwrite it. PadVelocity is
    // therefore true again below, and VelCurve is the stored 3.
    second.glo.setBool(0, SysGlo_c::kPadVelocity, false); // arrives before any load
    EXPECT_TRUE(second.glo.isLoaded());
    EXPECT_EQ(second.get(SysGlo_c::kVelCurve), 3);
    EXPECT_TRUE(second.glo.isOn(0, SysGlo_c::kPadVelocity));

    // With the load done, the same call now changes the value and stores it.
    second.glo.setBool(0, SysGlo_c::kPadVelocity, false); // now it sticks
    SystemSettings third;
    third.glo.loadSettings();
    EXPECT_FALSE(third.glo.isOn(0, SysGlo_c::kPadVelocity));
    EXPECT_EQ(third.get(SysGlo_c::kVelCurve), 3);
}

TEST_F(SystemSettingsStore, MachineSettingsUntilTheFirstChange)
{
    {
        // Written as an administrator would, into the machine's folder.
        testsupport::ScopedEnv machineHome("XDG_CONFIG_HOME", (temp.path() / "etc").string());
        SystemSettings admin;
        admin.glo.loadSettings();
        admin.glo.setInt(0, SysGlo_c::kMwSource, 5);
    }
    const fs::path machineValue = temp.path() / "etc" / "Korbeth" / "registry" / "VeltranaSysGlo";
    ASSERT_TRUE(fs::exists(machineValue));
    // Kept to show later that the user's change leaves the machine's file unwritten.
    const auto machineTime = fs::last_write_time(machineValue);

    SystemSettings s;
    EXPECT_TRUE(s.glo.loadSettings());
    EXPECT_EQ(s.get(SysGlo_c::kMwSource), 5);
    // Reading the machine's settings must not copy them into the user's store.
    EXPECT_FALSE(fs::exists(userStore() / "VeltranaSysGlo"));
    s.glo.setInt(0, SysGlo_c::kAtSource, 6);
    EXPECT_TRUE(fs::exists(userStore() / "VeltranaSysGlo"));
    EXPECT_EQ(fs::last_write_time(machineValue), machineTime);

    SystemSettings later;
    later.glo.loadSettings();
    // The first change stored the whole set, so the user's copy also carries the 5 that came from
    // the machine.
    EXPECT_EQ(later.get(SysGlo_c::kMwSource), 5);
    EXPECT_EQ(later.get(SysGlo_c::kAtSource), 6);
}

// Both children are started before either is waited for, so their writes to two different values
// can overlap in the same store.
TEST_F(SystemSettingsStore, TwoProcessesChangingDifferentValuesKeepBoth)
{
    int results[2];
    const pid_t a = ::fork();
    if (a == 0)
    {
        SystemSettings s;
        // The last round stores 29 % 10, which is 9.
        for (int i = 0; i < 30; ++i)
            s.glo.setInt(0, SysGlo_c::kVelCurve, i % 10);
        ::_exit(0);
    }
    const pid_t b = ::fork();
    if (b == 0)
    {
        for (uint8_t i = 0; i < 30; ++i)
        {
            // The last byte counts the rounds, so the map left at the end must be {1, 2, 29}.
            const uint8_t map[3] = {1, 2, i};
            writeRegistryBlob("VeltranaECS2", map);
        }
        ::_exit(0);
    }
    for (int k = 0; k < 2; ++k)
    {
        int status = -1;
        ::waitpid(k == 0 ? a : b, &status, 0);
        results[k] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    SystemSettings s;
    s.glo.loadSettings();
    EXPECT_EQ(s.get(SysGlo_c::kVelCurve), 9);
    std::vector<uint8_t> map;
    ASSERT_TRUE(readRegistryBlob("VeltranaECS2", map));
    EXPECT_EQ(map, (std::vector<uint8_t>{1, 2, 29}));
}

TEST_F(SystemSettingsStore, StartupProgramPathGivesPresetAndLibraryPaths)
{
    ASSERT_TRUE(writeRegistryString("Veltrana_VPP", "D:\\Presets\\Bank 1\\Pad.fxp"));
    SystemSettings s(true);
    EXPECT_TRUE(s.glo.loadSettings());
    // The preset path keeps the last folder and the file name without its extension; what stands
    // before that folder becomes the library path.
    EXPECT_EQ(s.text(SysGlo_c::kDefaultPresetPath), "Bank 1\\Pad");
    EXPECT_EQ(s.text(SysGlo_c::kDefaultLibraryPath), "D:\\Presets");
    EXPECT_EQ(s.glo.getLibraryPath().text(), "D:\\Presets");
    EXPECT_EQ(s.glo.getStartupPresetPath().text(), "D:\\Presets\\Bank 1\\Pad.fxp");
    // Splitting must leave the stored full path as it was.
    std::string stored;
    ASSERT_TRUE(readRegistryString("Veltrana_VPP", stored));
    EXPECT_EQ(stored, "D:\\Presets\\Bank 1\\Pad.fxp");

    // The split set was saved: an instance without the switch sees it.
    SystemSettings plain;
    plain.glo.loadSettings();
    EXPECT_EQ(plain.text(SysGlo_c::kDefaultPresetPath), "Bank 1\\Pad");

    // A new absolute preset path is split again at once.
    s.glo.setText(0, SysGlo_c::kDefaultPresetPath, "E:\\Lib\\Leads\\Saw.fxp");
    EXPECT_EQ(s.text(SysGlo_c::kDefaultPresetPath), "Leads\\Saw");
    EXPECT_EQ(s.text(SysGlo_c::kDefaultLibraryPath), "E:\\Lib");
    // The change also replaces the stored startup path, extension included, so the next start
    // finds the new preset.
    ASSERT_TRUE(readRegistryString("Veltrana_VPP", stored));
    EXPECT_EQ(stored, "E:\\Lib\\Leads\\Saw.fxp");
}

TEST_F(SystemSettingsStore, WithoutTheSwitchTheLibraryIsDerived)
{
    SystemSettings s(false);
    s.glo.loadSettings();
    s.glo.setText(0, SysGlo_c::kDefaultPresetPath, "D:\\Presets\\Bank 1\\Pad.fxp");
    EXPECT_EQ(s.text(SysGlo_c::kDefaultPresetPath), "D:\\Presets\\Bank 1\\Pad.fxp");
    // The preset path stays whole here, but the library is still taken from it by dropping the
    // file name and its folder.
    EXPECT_EQ(s.text(SysGlo_c::kDefaultLibraryPath), "D:\\Presets");
    EXPECT_TRUE(s.glo.getStartupPresetPath().isEmpty());
}

TEST_F(SystemSettingsStore, ALongLibraryPathSurvivesTheNextStart)
{
    // 20003 characters, which become twice as many hex digits in the store.
    const std::string longPath = "D:\\" + std::string(20000, 'L');
    {
        SystemSettings s(true);
        s.glo.loadSettings();
        s.glo.setString(0, SysGlo_c::kDefaultLibraryPath, longPath);
        s.glo.setInt(0, SysGlo_c::kGuiResolution, 1);
    }
    SystemSettings next(true);
    // The base load shows that the long block was found and read, apart from any startup path
    // handling.
    EXPECT_TRUE(next.glo.SysGloBase_c::loadSettings());
    EXPECT_EQ(next.text(SysGlo_c::kDefaultLibraryPath), longPath);
    EXPECT_EQ(next.get(SysGlo_c::kGuiResolution), 1);
}

TEST_F(SystemSettingsStore, DamagedValuesReadAsFarAsTheyGo)
{
    std::string good;
    {
        SystemSettings s;
        s.glo.loadSettings();
        s.glo.setInt(0, SysGlo_c::kVelCurve, 4);
        ASSERT_TRUE(readRegistryString("VeltranaSysGlo", good));
    }
    // VelCurve tells the outcomes apart: 4 means the stored entry was reached, 9 means the default
    // stayed.
    const struct
    {
        std::string text;
        int velCurve;
    } cases[] = {
        {good.substr(0, good.size() / 3), 9},          // cut before the entry: default
        {good.substr(0, good.size() - 1), 4},          // odd length: the whole bytes
        {"5350595", 9},                                // not even a header
        {"", 9},                                       // empty value
        {std::string(good.size(), 'z'), 9},            // nothing but non-digits
        {good.substr(0, 40) + std::string(40, '#'), 9} // garbage after the start
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(writeRegistryString("VeltranaSysGlo", c.text));
        // A fresh instance for each case, so no value carries over from the one before.
        SystemSettings s;
        s.glo.loadSettings();
        EXPECT_TRUE(s.glo.isLoaded());
        EXPECT_EQ(s.get(SysGlo_c::kVelCurve), c.velCurve) << c.text.substr(0, 60);
    }
    // A number under the same name is not taken as text, so the load reports that no block was
    // read.
    ASSERT_TRUE(os::Registry::forMaker("Korbeth").writeDword("VeltranaSysGlo", 7)); // wrong kind
    SystemSettings s;
    EXPECT_FALSE(s.glo.SysGloBase_c::loadSettings());
    EXPECT_EQ(s.get(SysGlo_c::kVelCurve), 9);
}

} // namespace
