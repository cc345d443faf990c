// Every test program gets home, settings and data folders of its own before
// any test runs. CTest runs the tests of all programs side by side, and the
// plug-in stores a settings set whole on each change: with one shared folder a
// GUI size or remembered path stored by one test reached a test starting in
// another process at the same moment.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

namespace
{

class OwnProcessSettings
{
public:
    OwnProcessSettings() : owner(::getpid())
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veltrana-home-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (folder / "etc").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    ~OwnProcessSettings()
    {
        // A forked child leaves at exit too; only the process that made the folder removes it.
        if (::getpid() != owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

private:
    pid_t owner;
    std::filesystem::path folder;
};

const OwnProcessSettings settings;

} // namespace
