/*
 * Exercises a store that keeps each value in a file of its own, with a user folder that is written
 * to and machine folders that are read as a fallback. The fixture gives each test a fresh
 * temporary tree, and its helpers either go through the store or plant raw files behind its back.
 * The later tests fork children that write to the same folders, then read the outcome in the
 * parent, which works because the values live on disk and not in the object.
 */
#include "platform/os/Registry.h"

#include "support/ScopedEnv.h"
#include "support/FifoTrap.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class RegistryStore : public ::testing::Test
{
protected:
    fs::path user() const { return temp.path() / "user"; }
    fs::path machine() const { return temp.path() / "machine"; }
    // Builds a new object over the same two folders on each call, so a value read through a second
    // call must have come from disk.
    os::Registry store() const { return os::Registry(user(), {machine()}); }

    static void putFile(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        // The temporary stream is destroyed at the end of this statement, which closes the file;
        // its bytes are complete before the store reads them.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    testsupport::TempDir temp;
};

TEST_F(RegistryStore, ValuesOfAnyNameAndLengthRoundTrip)
{
    std::string binary = "a\0b\nc\r\n\xff\xfe";
    binary.push_back('\0');
    const std::string longTail(400, 'x');
    const struct
    {
        std::string name;
        std::string value;
    } cases[] = {
        {"VeltranaSysGlo", "53505953"},
        {"", "the default value"},
        {"Veltrana_MOD_Envelope", "/home/user/Veltrana/Modules/Envelope"},
        {"../escape", "stays inside"},
        {"a/b\\c", "separators are escaped"},
        {"%41", "not the same as A"},
        {"A", "not the same as %41"},
        {".hidden", "a leading dot"},
        {"Größe", "UTF-8 name"},
        {longTail + "1", "long name one"},
        {longTail + "2", "long name two"},
        {"Empty", ""},
        {"Binary", binary},
        {"Long", std::string(100000, 'L')},
    };
    const os::Registry registry = store();
    // All values are written before the first is read back, so two names that ended up in one file
    // would show as a wrong value.
    for (const auto& c : cases)
        ASSERT_TRUE(registry.writeString(c.name, c.value)) << c.name;
    for (const auto& c : cases)
    {
        // The junk must be replaced even by an empty value, which shows that the read really
        // assigns its output.
        std::string out = "junk";
        ASSERT_TRUE(registry.readString(c.name, out)) << c.name;
        EXPECT_EQ(out, c.value) << c.name;
    }
    for (const auto& entry : fs::directory_iterator(user()))
    {
        // 255 bytes is the usual limit for one file name on Linux file systems.
        EXPECT_LE(entry.path().filename().string().size(), 255u);
        EXPECT_NE(entry.path().filename().string().front(), '.');
    }
    EXPECT_TRUE(fs::is_empty(temp.path() / "user") == false);
    // Joined unescaped to the user folder, "../escape" would land exactly here, one level up.
    EXPECT_FALSE(fs::exists(temp.path() / "escape"));

    // The ends of the unsigned range, and the largest value that is still positive as a signed
    // number.
    for (const uint32_t number : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        ASSERT_TRUE(registry.writeDword("Number", number));
        uint32_t out = 12345;
        ASSERT_TRUE(registry.readDword("Number", out));
        EXPECT_EQ(out, number);
    }
}

TEST_F(RegistryStore, WrongKindsAndForeignFilesReadAsAbsent)
{
    const os::Registry registry = store();
    ASSERT_TRUE(registry.writeString("Text", "123"));
    ASSERT_TRUE(registry.writeDword("Number", 7));
    uint32_t number = 99;
    std::string text = "kept";
    EXPECT_FALSE(registry.readDword("Text", number));
    EXPECT_FALSE(registry.readString("Number", text));
    // A failed read leaves the caller's variable as it was, so a default set beforehand survives.
    EXPECT_EQ(number, 99u);
    EXPECT_FALSE(registry.readString("Missing", text));

    putFile(user() / "NoHeader", "just bytes");
    putFile(user() / "BadNumber", "REG_DWORD\n12x");
    putFile(user() / "Negative", "REG_DWORD\n-1");
    // This is 2 to the power of 32, one more than the largest value that fits.
    putFile(user() / "TooBig", "REG_DWORD\n4294967296");
    putFile(user() / "EmptyNumber", "REG_DWORD\n");
    putFile(user() / "Truncated", "REG_S");
    fs::create_directories(user() / "Folder");
    EXPECT_FALSE(registry.readString("NoHeader", text));
    EXPECT_FALSE(registry.readString("Truncated", text));
    EXPECT_FALSE(registry.readString("Folder", text));
    for (const char* name : {"BadNumber", "Negative", "TooBig", "EmptyNumber", "Folder"})
        EXPECT_FALSE(registry.readDword(name, number)) << name;

    // A FIFO in place of a value is refused at once, never waited on.
    testsupport::FifoTrap fifo(user() / "Fifo");
    ASSERT_TRUE(fifo.made());
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang here.
    EXPECT_FALSE(registry.readString("Fifo", text));
    EXPECT_FALSE(fifo.caughtAnOpener());
}

TEST_F(RegistryStore, MachineValueIsReadUntilTheUserHasOne)
{
    putFile(machine() / "Shared", "REG_SZ\nfrom the machine");
    putFile(machine() / "Kinds", "REG_SZ\nmachine text");
    putFile(user() / "Kinds", "REG_DWORD\n5");
    const os::Registry registry = store();

    std::string text;
    ASSERT_TRUE(registry.readString("Shared", text));
    EXPECT_EQ(text, "from the machine");
    ASSERT_TRUE(registry.readString("Kinds", text)); // the user's is of the other kind
    EXPECT_EQ(text, "machine text");

    ASSERT_TRUE(registry.writeString("Shared", "mine"));
    ASSERT_TRUE(registry.readString("Shared", text));
    EXPECT_EQ(text, "mine");
    std::ifstream machineFile(machine() / "Shared");
    std::string machineBytes((std::istreambuf_iterator<char>(machineFile)), {});
    // The write went to the user folder alone; the machine file keeps its bytes, and the user's
    // value now hides it.
    EXPECT_EQ(machineBytes, "REG_SZ\nfrom the machine");
}

TEST_F(RegistryStore, FoldersFollowTheEnvironment)
{
    const testsupport::ScopedEnv home("XDG_CONFIG_HOME", (temp.path() / "cfg").string());
    // The list is searched from left to right. "Both" is in m1 and m2 and gives m1's "first",
    // while "Deep" is found only by going on to m2.
    const testsupport::ScopedEnv dirs("XDG_CONFIG_DIRS",
                                      "relative/ignored:" + (temp.path() / "m1").string() + ":" +
                                          (temp.path() / "m2").string());
    putFile(temp.path() / "m2" / "Korbeth" / "registry" / "Deep", "REG_SZ\nsecond");
    putFile(temp.path() / "m1" / "Korbeth" / "registry" / "Both", "REG_SZ\nfirst");
    putFile(temp.path() / "m2" / "Korbeth" / "registry" / "Both", "REG_SZ\nsecond");

    const os::Registry registry = os::Registry::forMaker("Korbeth");
    EXPECT_EQ(registry.userFolder(), temp.path() / "cfg" / "Korbeth" / "registry");
    std::string text;
    ASSERT_TRUE(registry.readString("Deep", text));
    EXPECT_EQ(text, "second");
    ASSERT_TRUE(registry.readString("Both", text));
    EXPECT_EQ(text, "first");
    ASSERT_TRUE(registry.writeString("New", "x"));
    EXPECT_TRUE(fs::exists(temp.path() / "cfg" / "Korbeth" / "registry" / "New"));
}

// Runs body in a forked child that exits without returning into the test.
template <typename Body> pid_t forkChild(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // The _exit that follows skips destructors and exit handlers. Otherwise the child would
        // clean up its copy of the fixture and could delete the temporary folder the parent is
        // still using.
        body();
        ::_exit(0);
    }
    return pid;
}

TEST_F(RegistryStore, TwoProcessesWritingAtOnceBothKeepTheirValues)
{
    // Neither process finds the store's folder; both create it.
    pid_t children[2];
    for (int c = 0; c < 2; ++c)
    {
        children[c] = forkChild(
            [&, c]
            {
                const os::Registry registry = store();
                const std::string name = "Writer" + std::to_string(c);
                // The last of the 50 passes writes "pass 49", which the parent expects below. A
                // failed write ends the child with status 1, so the parent sees it in the wait
                // status.
                for (int i = 0; i < 50; ++i)
                    if (!registry.writeString(name, name + " pass " + std::to_string(i)))
                        ::_exit(1);
            });
        ASSERT_GT(children[c], 0);
    }
    for (const pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c < 2; ++c)
    {
        std::string text;
        const std::string name = "Writer" + std::to_string(c);
        ASSERT_TRUE(store().readString(name, text));
        EXPECT_EQ(text, name + " pass 49");
    }
}

TEST_F(RegistryStore, KillingAWriterLeavesTheOldOrTheNewValue)
{
    const std::string initial = "initial";
    const std::string a(1 << 20, 'a');
    // The two values differ in both letter and length, so a cut or mixed file equals neither of
    // them.
    const std::string b(700000, 'b');
    ASSERT_TRUE(store().writeString("Value", initial));
    // The delay before the kill grows from 3 ms to 20.5 ms (3000 + 7 * 2500 microseconds), so the
    // signal arrives at different points of the child's endless write loop.
    for (int trial = 0; trial < 8; ++trial)
    {
        const pid_t child = forkChild(
            [&]
            {
                const os::Registry registry = store();
                for (;;)
                {
                    registry.writeString("Value", a);
                    registry.writeString("Value", b);
                }
            });
        ASSERT_GT(child, 0);
        ::usleep(static_cast<useconds_t>(3000 + trial * 2500));
        ::kill(child, SIGKILL);
        int status = 0;
        // Once the child has been reaped it can write no more, so the read below sees a settled
        // state.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        std::string text;
        // The value existed before the first trial, so finding none is a failure too. "initial"
        // stays a valid answer for as long as no child has completed a write.
        ASSERT_TRUE(store().readString("Value", text)) << "trial " << trial;
        EXPECT_TRUE(text == initial || text == a || text == b)
            << "trial " << trial << ": " << text.size() << " bytes";
    }
}

} // namespace
