// The desktop chooser programs: their argument vectors, and running them
// from stand-ins on $PATH (chosen, cancelled, missing, kdialog when zenity is
// absent).
#include "platform/os/FileChooser.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// A stand-in chooser that logs its arguments, prints `answer` and exits
// with `status`.
void fakeChooser(const fs::path& folder, const std::string& name, const std::string& answer,
                 int status)
{
    const fs::path file = folder / name;
    std::ofstream(file) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                        << (folder / (name + ".log")).string() << "'\nprintf '%s\\n' '" << answer
                        << "'\nexit " << status << "\n";
    ::chmod(file.c_str(), 0755);
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

os::FileRequest saveRequest()
{
    os::FileRequest request;
    request.choice = os::FileChoice::Save;
    request.title = "Save Envelope Parameters";
    request.filterName = "Envelope Parameters";
    request.masks = {"*.mod", "*.mgp"};
    request.defaultExtension = "mod";
    request.initialFolder = "/home/me/My Sounds; $(rm -rf x)";
    return request;
}

} // namespace

TEST(FileChooser, EveryTextTravelsAsOneArgument)
{
    const auto commands = os::fileChooserCommands(saveRequest());
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (os::ArgumentVector{"zenity", "--file-selection", "--save",
                                               "--title=Save Envelope Parameters",
                                               "--filename=/home/me/My Sounds; $(rm -rf x)/",
                                               "--file-filter=Envelope Parameters | *.mod *.mgp"}));
    EXPECT_EQ(
        commands[1],
        (os::ArgumentVector{"kdialog", "--title", "Save Envelope Parameters", "--getsavefilename",
                            "/home/me/My Sounds; $(rm -rf x)", "*.mod *.mgp|Envelope Parameters"}));

    os::FileRequest folder;
    folder.choice = os::FileChoice::Folder;
    folder.masks = {"*.*"};
    const auto browse = os::fileChooserCommands(folder);
    EXPECT_EQ(browse[0], (os::ArgumentVector{"zenity", "--file-selection", "--directory"}));
    EXPECT_EQ(browse[1], (os::ArgumentVector{"kdialog", "--getexistingdirectory", "."}));
}

TEST(FileChooser, RunsTheFirstChooserFound)
{
    testsupport::TempDir temp;
    const fs::path bin = temp.path() / "bin";
    fs::create_directories(bin);
    const testsupport::ScopedEnv path("PATH", bin.string());

    // No chooser at all: cancelled.
    EXPECT_EQ(os::runFileChooser(saveRequest()), "");

    // kdialog alone is used; a saved name without extension gets one.
    fakeChooser(bin, "kdialog", "/data/Pads/soft pad", 0);
    EXPECT_EQ(os::runFileChooser(saveRequest()), "/data/Pads/soft pad.mod");
    EXPECT_NE(readAll(bin / "kdialog.log").find("--getsavefilename"), std::string::npos);

    // zenity comes first; an opened name is taken as it is.
    fakeChooser(bin, "zenity", "/data/Pads/soft pad", 0);
    os::FileRequest open = saveRequest();
    open.choice = os::FileChoice::Open;
    EXPECT_EQ(os::runFileChooser(open), "/data/Pads/soft pad");
    EXPECT_EQ(readAll(bin / "zenity.log").find("--save"), std::string::npos);
    EXPECT_EQ(os::runFileChooser(saveRequest()), "/data/Pads/soft pad.mod");

    // A name with an extension keeps it.
    fakeChooser(bin, "zenity", "/data/Pads/soft.pad", 0);
    EXPECT_EQ(os::runFileChooser(saveRequest()), "/data/Pads/soft.pad");

    // Cancel (status 1) gives nothing, whatever was printed.
    fakeChooser(bin, "zenity", "/data/Pads/soft pad", 1);
    EXPECT_EQ(os::runFileChooser(saveRequest()), "");
}
