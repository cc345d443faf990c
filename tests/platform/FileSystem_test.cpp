/*
 * Checks how backslash paths in the program's form turn into native Linux paths and back, and how
 * the file calls behave on top of that mapping. Most tests work in a temporary folder and look at
 * one side with native calls and at the other with program paths, so a mapping error cannot cancel
 * itself out. The last tests cover the plug-in folder and the data folder that stands in for it
 * when it may not be written. Environment variables, the plug-in folder setting and the current
 * folder belong to the whole process, so each test that changes one puts it back or resets it
 * before it ends.
 */
#include "platform/os/FileSystem.h"
#include "services/FilePath_c.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Points an environment variable at a folder for one test.
class EnvOverride
{
public:
    EnvOverride(const char* name, const std::string& value) : name_(name)
    {
        // Copied into a string before setenv runs, because setenv may invalidate the text getenv
        // pointed to.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvOverride()
    {
        // A variable that was unset before is removed again, since an empty value is not the same
        // as no value.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// Points TMPDIR at a folder, so "C:\temp" reaches it.
struct TempFolderOverride : EnvOverride
{
    explicit TempFolderOverride(const std::string& folder) : EnvOverride("TMPDIR", folder) {}
};

// Makes a folder count as the plug-in's folder for one test.
class PluginFolderOverride
{
public:
    PluginFolderOverride(const std::string& folder, bool writable)
    {
        os::usePluginFolder(folder, writable);
    }
    // Sets fixed values instead of the earlier ones, so nested overrides would lose the outer
    // folder when the inner one ends.
    ~PluginFolderOverride() { os::usePluginFolder(std::string(), true); }
};

// A file that cannot be opened reads as an empty string, so it shows up as a mismatch with the
// expected text.
std::string readAll(const std::string& nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string programPathOf(const testsupport::TempDir& dir)
{
    const std::optional<std::string> program = os::programPath(dir.str());
    return program ? *program : std::string();
}

// Replaces the content of an existing file. The parent folder must exist already, and a failure is
// not reported.
void touch(const std::string& nativePath, const char* content = "x")
{
    std::ofstream(nativePath, std::ios::binary) << content;
}

// Asks the system directly, bypassing the mapping under test. Any stat failure counts as absent.
bool nativeExists(const std::string& nativePath)
{
    struct stat info;
    return stat(nativePath.c_str(), &info) == 0;
}

} // namespace

TEST(FileSystem, ProgramPathsMapToNativeOnes)
{
    testsupport::TempDir tmp;
    TempFolderOverride override(tmp.str());
    // The temp rule ignores case but needs drive C and a whole path step: "c:\TEMP" matches, while
    // "C:\temporary" and "D:\temp" are ordinary paths. Doubled backslashes collapse and a trailing
    // one stays. "D:" maps to an empty path, which is a result, whereas nullopt means refused.
    // "bad\xC3" ends inside a UTF-8 sequence.
    const struct
    {
        const char* program;
        std::optional<std::string> native;
    } cases[] = {
        {"D:\\a\\b", "/a/b"},
        {"\\a b\\c", "/a b/c"},
        {"D:\\\\a\\\\b\\", "/a/b/"},
        {"rel\\x.fxp", "rel/x.fxp"},
        {"C:\\temp\\x", tmp.str() + "/x"},
        {"c:\\TEMP", tmp.str()},
        {"C:\\\\temp\\\\y", tmp.str() + "/y"},
        {"C:\\temporary", "/temporary"},
        {"D:\\temp", "/temp"},
        {"D:", ""},
        {"\\Grüße\\Bässe", "/Grüße/Bässe"},
        {"a*b", std::nullopt},
        {"a?b", std::nullopt},
        {"a|b", std::nullopt},
        {"a\"b", std::nullopt},
        {"D:\\a:b", std::nullopt},
        {":a", std::nullopt},
        {"bad\xC3", std::nullopt},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(os::nativePath(c.program), c.native) << c.program;
    }
    EXPECT_EQ(os::displayPath("D:\\Presets\\My Bass.fxp"), "/Presets/My Bass.fxp");
    // A name the mapping refuses is shown exactly as it was given.
    EXPECT_EQ(os::displayPath("a*b"), "a*b");
}

TEST(FileSystem, NativeNamesTheProgramCannotExpressAreRefused)
{
    // A native backslash must be refused because it would turn into a separator: "/a\b" would
    // become "\a\b", which maps back to "/a/b", another file. The byte 0xFF never occurs in valid
    // UTF-8.
    const struct
    {
        const char* native;
        std::optional<std::string> program;
    } cases[] = {
        {"/home/u/My Sounds/Bass 1.fxp", "\\home\\u\\My Sounds\\Bass 1.fxp"},
        {"rel/ä ö", "rel\\ä ö"},
        {"/a:b", std::nullopt},
        {"/a*b", std::nullopt},
        {"/a?b", std::nullopt},
        {"/a|b", std::nullopt},
        {"/a\"b", std::nullopt},
        {"/a\\b", std::nullopt},
        {"/bad\xFF", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::programPath(c.native), c.program) << c.native;
}

TEST(FileSystem, RealFilesAndFoldersThroughTheMapping)
{
    testsupport::TempDir tmp;
    const FilePath_c root(programPathOf(tmp));
    ASSERT_TRUE(root.isAbsolute());

    const FilePath_c chain = FilePath_c::join(root, "Presets\\Grüße über\\Bässe 2");
    // The result is 0 for absent and 1 for present; OtherErrorsAreTold covers the negative case.
    EXPECT_EQ(pathExists(chain.c_str()), 0);
    EXPECT_FALSE(isFolder(chain.c_str()));
    ASSERT_TRUE(createFolderChain(chain));
    EXPECT_TRUE(nativeExists(tmp.str() + "/Presets/Grüße über/Bässe 2"));
    EXPECT_EQ(pathExists(chain.c_str()), 1);
    EXPECT_TRUE(isFolder(chain.c_str()));
    EXPECT_FALSE(isFile(chain.c_str()));
    EXPECT_TRUE(createFolderChain(chain)); // every level exists
    // Unlike the chain call, creating a single folder fails if it exists already.
    EXPECT_FALSE(createFolder(chain.c_str()));
    EXPECT_FALSE(createFolder(""));
    // A bare root leaves no level to create, and that counts as failure.
    EXPECT_FALSE(createFolderChain(FilePath_c("D:\\")));

    const FilePath_c file = FilePath_c::join(chain, "Pad ß.fxp");
    {
        // The inner scope closes the stream, so the bytes are written out before the file is read
        // back.
        const auto out = openOutputStream(file.c_str(), true);
        ASSERT_TRUE(out && out->is_open());
        *out << "bytes\n";
    }
    EXPECT_TRUE(isFile(file.c_str()));
    EXPECT_FALSE(isFolder(file.c_str()));
    {
        const auto in = openInputStream(file.c_str(), true);
        ASSERT_TRUE(in && in->is_open());
        std::string line;
        std::getline(*in, line);
        EXPECT_EQ(line, "bytes");
    }
    // A refused name and a null path give an empty pointer rather than a stream in a failed state.
    EXPECT_FALSE(openInputStream("a*b", true));
    EXPECT_FALSE(openOutputStream(nullptr, false));

    EXPECT_FALSE(deleteFile(chain.c_str())); // folders are refused
    EXPECT_TRUE(nativeExists(tmp.str() + "/Presets/Grüße über/Bässe 2"));
    EXPECT_TRUE(deleteFile(file.c_str()));
    EXPECT_EQ(pathExists(file.c_str()), 0);
    EXPECT_FALSE(deleteFile(file.c_str()));
    EXPECT_EQ(pathExists(nullptr), 0);

    // A file in the way of a folder level stops the chain.
    const FilePath_c blocker = FilePath_c::join(root, "plain");
    touch(tmp.str() + "/plain");
    EXPECT_FALSE(createFolderChain(FilePath_c::join(blocker, "sub")));
    // The system reports a step through a plain file as "not a directory", yet this counts as
    // absent, not as an error.
    EXPECT_EQ(pathExists(FilePath_c::join(blocker, "sub").c_str()), 0);
}

TEST(FileSystem, OnlyRegularFilesAreOpenedAndNothingElseBlocks)
{
    testsupport::TempDir tmp;
    touch(tmp.str() + "/plain");
    ASSERT_EQ(::mkfifo((tmp.str() + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(tmp.path() / "folder");
    struct Case
    {
        std::string native;
        bool opens;
    };
    const Case cases[] = {
        {tmp.str() + "/plain", true},    {tmp.str() + "/fifo", false},
        {tmp.str() + "/folder", false},  {"/dev/null", false},
        {tmp.str() + "/missing", false},
    };
    for (const Case& c : cases)
    {
        // A plain read-only open of a FIFO waits for a writer, so without the non-blocking open
        // this loop would hang instead of failing.
        const int fd = os::openRegularFile(c.native.c_str(), O_RDONLY);
        EXPECT_EQ(fd >= 0, c.opens) << c.native;
        if (fd >= 0)
        {
            // The flag must be gone from the descriptor handed out, or later users would inherit
            // non-blocking mode.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "blocking again";
            ::close(fd);
        }
    }
    // Written through a FIFO's name: refused, nothing waits for a reader.
    EXPECT_LT(os::openRegularFile((tmp.str() + "/fifo").c_str(), O_WRONLY | O_CREAT), 0);
    const FilePath_c root(programPathOf(tmp));
    EXPECT_FALSE(os::openInputStream(FilePath_c::join(root, "fifo").c_str(), true));
    const auto plain = os::openInputStream(FilePath_c::join(root, "plain").c_str(), true);
    EXPECT_TRUE(plain && plain->is_open());
}

TEST(FileSystem, TheTempFolderAndDriveFormsReachRealFiles)
{
    testsupport::TempDir tmp;
    TempFolderOverride override(tmp.str());
    ASSERT_TRUE(createFolderChain(FilePath_c("C:\\temp\\Veltrana\\Wave Forms")));
    EXPECT_TRUE(nativeExists(tmp.str() + "/Veltrana/Wave Forms"));

    // Any drive letter stands for the root.
    const std::string onDrive = "D:" + programPathOf(tmp) + "\\on drive.txt";
    // The mapped temp folder starts with a backslash and has no drive, so "D:" can simply be put
    // in front of it.
    touch(tmp.str() + "/on drive.txt");
    EXPECT_TRUE(isFile(onDrive.c_str()));
    EXPECT_TRUE(deleteFile(onDrive.c_str()));
}

TEST(FileSystem, LinuxOnlyNamesNeverReachAnotherFile)
{
    testsupport::TempDir tmp;
    const std::string program = programPathOf(tmp);
    // The twins are what a lenient mapping would hit: "a*b" with the star replaced gives "a_b",
    // and "c:d" without its colon gives "cd". The files really named "a*b" and "c:d" exist too, so
    // the zeros below come from refusal and not from absence.
    touch(tmp.str() + "/a_b", "sanitised twin");
    touch(tmp.str() + "/a*b");
    touch(tmp.str() + "/c:d");
    touch(tmp.str() + "/cd", "colon-less twin");

    for (const char* name : {"\\a*b", "\\a?b", "\\c:d", "\\a|b", "\\a\"b"})
    {
        const std::string path = program + name;
        EXPECT_EQ(pathExists(path.c_str()), 0) << name;
        EXPECT_FALSE(isFile(path.c_str())) << name;
        EXPECT_FALSE(deleteFile(path.c_str())) << name;
        EXPECT_FALSE(createFolder(path.c_str())) << name;
        EXPECT_FALSE(openInputStream(path.c_str(), true)) << name;
    }
    // Checked after the delete attempts, which must have touched neither the twins nor the exact
    // name.
    EXPECT_TRUE(nativeExists(tmp.str() + "/a_b"));
    EXPECT_TRUE(nativeExists(tmp.str() + "/a*b"));
    EXPECT_TRUE(nativeExists(tmp.str() + "/cd"));

    // A native name holding a backslash reads as a folder step in the program's form.
    touch(tmp.str() + "/x\\y");
    EXPECT_FALSE(os::programPath(tmp.str() + "/x\\y"));
    // This maps to "x/y", which does not exist; the single file "x\y" must not answer for it.
    EXPECT_EQ(pathExists((program + "\\x\\y").c_str()), 0);
}

TEST(FileSystem, RelativeChainsGrowFromTheCurrentFolder)
{
    testsupport::TempDir tmp;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(tmp.str().c_str()), 0);
    // Results are kept and checked only after the old folder is restored, so a failed check cannot
    // leave later tests in a folder that is about to vanish.
    const bool created = createFolderChain(FilePath_c("rel chain\\inner"));
    const bool exists = isFolder("rel chain\\inner");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(created);
    EXPECT_TRUE(exists);
    EXPECT_TRUE(nativeExists(tmp.str() + "/rel chain/inner"));
    EXPECT_FALSE(nativeExists("/rel chain"));
}

TEST(FileSystem, OtherErrorsAreTold)
{
    // Common Linux file systems allow 255 bytes per name, so 300 gives a "name too long" error,
    // which must stay distinct from 0 for absent.
    const std::string tooLong = "\\" + std::string(300, 'n');
    EXPECT_EQ(pathExists(tooLong.c_str()), -2);
    EXPECT_FALSE(isFile(tooLong.c_str()));
    EXPECT_FALSE(createFolder(tooLong.c_str()));
}

TEST(FileSystem, ThePluginFolderIsTheBinarysOwn)
{
    std::error_code error;
    // The code under test is linked into this executable, so its own folder is the expected one.
    // This holds only while no override is in force.
    const auto program = std::filesystem::canonical("/proc/self/exe", error);
    ASSERT_FALSE(error);
    EXPECT_EQ(os::pluginFolder(), program.parent_path().string());
}

TEST(FileSystem, WritesBelowAnUnwritablePluginFolderGoToTheDataFolder)
{
    testsupport::TempDir tmp;
    const std::string plugin = tmp.str() + "/vst";
    const std::string data = tmp.str() + "/share";
    ASSERT_TRUE(std::filesystem::create_directories(plugin + "/Presets"));
    touch(plugin + "/Presets/Shipped.fxp", "shipped");
    EnvOverride xdg("XDG_DATA_HOME", data);
    // The folder on disk stays writable; the false flag alone must send writes elsewhere, so a
    // stray write would succeed and be caught below.
    PluginFolderOverride readOnly(plugin, false);
    EXPECT_EQ(os::dataFolder(), data + "/Korbeth");

    const FilePath_c folder(*os::programPath(plugin));
    const FilePath_c shipped = FilePath_c::join(folder, "Presets\\Shipped.fxp");
    EXPECT_TRUE(isFile(shipped.c_str())); // read from the plug-in folder

    // A new file and a changed shipped file land in the data folder.
    const FilePath_c saved = FilePath_c::join(folder, "Presets\\Saved ä.fxp");
    // Nothing exists below the data folder yet, so opening for writing also has to create the
    // missing levels there.
    for (const FilePath_c* path : {&saved, &shipped})
    {
        const auto out = openOutputStream(path->c_str(), true);
        ASSERT_TRUE(out && out->is_open());
        *out << "mine";
    }
    EXPECT_EQ(readAll(data + "/Korbeth/Presets/Saved ä.fxp"), "mine");
    EXPECT_EQ(readAll(data + "/Korbeth/Presets/Shipped.fxp"), "mine");
    EXPECT_EQ(readAll(plugin + "/Presets/Shipped.fxp"), "shipped");
    EXPECT_FALSE(nativeExists(plugin + "/Presets/Saved ä.fxp"));
    // The unchanged plug-in path finds the copy in the data folder.
    EXPECT_TRUE(isFile(saved.c_str()));
    {
        const auto in = openInputStream(shipped.c_str(), true);
        ASSERT_TRUE(in && in->is_open());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), "mine");
    }
    // The order is the lookup order: the data folder comes first, so a changed copy hides the
    // shipped file.
    EXPECT_EQ(os::nativeFolders(FilePath_c::join(folder, "Presets").text()),
              (std::vector<std::string>{data + "/Korbeth/Presets", plugin + "/Presets"}));

    const FilePath_c modules = FilePath_c::join(folder, "Veltrana\\Modules\\Envelope");
    EXPECT_TRUE(createFolderChain(modules));
    EXPECT_TRUE(isFolder(modules.c_str()));
    EXPECT_TRUE(nativeExists(data + "/Korbeth/Veltrana/Modules/Envelope"));
    EXPECT_FALSE(nativeExists(plugin + "/Veltrana"));

    EXPECT_TRUE(deleteFile(saved.c_str()));
    EXPECT_FALSE(isFile(saved.c_str()));

    // ".." leaves the plug-in folder and with it the data folder's cover.
    const std::string outside = folder.text() + "\\..\\outside.txt";
    touch(tmp.str() + "/outside.txt");
    EXPECT_TRUE(isFile(outside.c_str()));
    // Just one candidate remains, and the ".." step is passed on unresolved.
    EXPECT_EQ(os::nativeFolders(outside), std::vector<std::string>{plugin + "/../outside.txt"});
}

TEST(FileSystem, AWritablePluginFolderIsWrittenInPlace)
{
    testsupport::TempDir tmp;
    const std::string plugin = tmp.str() + "/vst";
    ASSERT_TRUE(std::filesystem::create_directories(plugin));
    EnvOverride xdg("XDG_DATA_HOME", tmp.str() + "/share");
    PluginFolderOverride writable(plugin, true);
    const FilePath_c file = FilePath_c::join(*os::programPath(plugin), "Bank.fxb");
    ASSERT_TRUE(openOutputStream(file.c_str(), true)->is_open());
    EXPECT_TRUE(nativeExists(plugin + "/Bank.fxb"));
    // Not even an empty data folder may appear when the plug-in folder takes the write.
    EXPECT_FALSE(nativeExists(tmp.str() + "/share"));
}
