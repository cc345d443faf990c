// File dialogs through a scripted presenter: when no dialog is shown, the
// start-folder walk, the filter and default extension, the overwrite
// question, the conversion of the chosen name, and which folder is stored
// under the remember key when.
#include "services/FileDialog_c.h"

#include "platform/os/FileSystem.h"
#include "services/FileDialogOwner.h"
#include "services/RegistryValues.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

namespace
{

namespace fs = std::filesystem;
using testsupport::ScriptedPresenter;

// Tests change base between dialogs and the same owner answers with the new value, so each dialog
// must be made after the change it is meant to see.
class BaseFolderOwner final : public FileDialogOwner
{
public:
    FilePath_c getDialogBaseFolder() override { return base; }
    FilePath_c base;
};

// A native path without a program form becomes "?" instead of throwing. FilePath_c turns question
// marks into underscores, so this marker cannot equal a dialog's result and the comparison fails
// visibly.
std::string program(const fs::path& native)
{
    return os::programPath(native.string()).value_or("?");
}

// An absent key gives nullopt, not an empty text, so the tests can tell "never written" from
// "written as empty".
std::optional<std::string> stored(const char* key)
{
    std::string text;
    if (!readRegistryString(key, text)) return std::nullopt;
    return text;
}

// The order of the members matters: home and dirs build their values from temp, so temp must be
// constructed first, and it is destroyed after them. Both configuration variables point below
// temp, which keeps the user's own settings from supplying or receiving a remembered folder.
class FileDialog : public ::testing::Test
{
protected:
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    ScriptedPresenter presenter;
    BaseFolderOwner owner;
};

} // namespace

TEST_F(FileDialog, NothingIsShownWithoutMasksOrOwner)
{
    // Empty, blank and null mask texts must behave alike. A choice is scripted each time, so a
    // dialog that was shown after all would return a path instead of an empty one.
    for (const char* masks :
         {static_cast<const char*>(""), "   ", static_cast<const char*>(nullptr)})
    {
        FileDialog_c dialog(&owner);
        dialog.setMaskText(masks);
        presenter.choose("/tmp/a.mod");
        EXPECT_TRUE(dialog.show().isEmpty());
    }
    {
        // The masks are left at their initial *.*, so the null owner is the only reason for
        // showing nothing.
        FileDialog_c dialog(nullptr);
        EXPECT_TRUE(dialog.show().isEmpty());
    }
    EXPECT_TRUE(presenter.fileRequests.empty());
    // Nothing was looked up, so nothing is stored.
    EXPECT_FALSE(stored(FileDialog_c::kDefaultKey));
}

TEST_F(FileDialog, StartFoldersResolveAgainstTheLibraryFolder)
{
    struct Case
    {
        const char* base;
        const char* start;
        const char* folder;
    };
    // Each ".." takes one folder off the base: from D:\a\b\c, two of them leave D:\a, and Presets
    // is then appended. An absolute start folder replaces the base. In the last row the walk has
    // more steps than folders and stops at D:, giving D:\x.
    const Case cases[] = {
        {"D:\\a\\b\\c", "..\\..\\Presets", "D:\\a\\Presets"},
        {"D:\\a\\b\\c", ".\\x", "D:\\a\\b\\c\\x"},
        {"D:\\a\\b\\c", "E:\\p", "E:\\p"},
        {"D:\\a\\b\\c", "..", "D:\\a\\b"},
        {"D:\\a\\b\\c", ".", "D:\\a\\b\\c"},
        {"D:\\a", "..\\..\\..\\x", "D:\\x"},
    };
    for (const Case& c : cases)
    {
        owner.base = FilePath_c(c.base);
        FileDialog_c dialog(&owner);
        dialog.setStartFolder(FilePath_c(c.start));
        // No choice is scripted, so the dialog ends as cancelled; the resolved folder can be read
        // afterwards all the same.
        dialog.show();
        EXPECT_EQ(dialog.getLastFolder().text(), c.folder) << c.start;
    }
    ASSERT_EQ(presenter.fileRequests.size(), std::size(cases));
    // The presenter receives the native form: the drive is dropped and the separators are turned,
    // so D:\a\Presets arrives as /a/Presets.
    EXPECT_EQ(presenter.fileRequests[0].initialFolder, "/a/Presets");

    // On real folders: the chooser opens in the folder the walk found.
    fs::create_directories(temp.path() / "lib" / "bank");
    // Only lib/bank exists. The walk goes up to lib and names Presets there, and the request
    // carries that folder although it was never created.
    owner.base = FilePath_c(program(temp.path() / "lib" / "bank"));
    FileDialog_c dialog(&owner);
    dialog.setStartFolder(FilePath_c("..\\Presets"));
    dialog.show();
    EXPECT_EQ(presenter.fileRequests.back().initialFolder,
              (temp.path() / "lib" / "Presets").string());
}

TEST_F(FileDialog, TheFilterHoldsDescriptionAndMasks)
{
    FileDialog_c initial(&owner);
    // The length is passed because the text contains zeros and would otherwise end at the first
    // one: 8 for the description, 1 zero, 3 for the mask and 2 closing zeros make 14.
    EXPECT_EQ(initial.filterBytes(), std::string("Any File\0*.*\0\0", 14));
    // The wildcard *.* offers no extension to append, while *.vkg, as the first of several masks
    // below, gives vkg.
    EXPECT_EQ(initial.defaultExtension(), "");

    FileDialog_c wave(&owner);
    wave.description = "Wave";
    wave.title = "Load Wave";
    wave.mode = FileDialog_c::kSaveFile;
    wave.setMaskText("*.vkg  *.vkf");
    EXPECT_EQ(wave.filterBytes(), std::string("Wave\0*.vkg;*.vkf\0\0", 18));
    EXPECT_EQ(wave.defaultExtension(), "vkg");
    wave.show();
    ASSERT_EQ(presenter.fileRequests.size(), 1u);
    const os::FileRequest& request = presenter.fileRequests[0];
    EXPECT_EQ(request.choice, os::FileChoice::Save);
    EXPECT_EQ(request.title, "Load Wave");
    EXPECT_EQ(request.filterName, "Wave");
    EXPECT_EQ(request.masks, (std::vector<std::string>{"*.vkg", "*.vkf"}));
    EXPECT_EQ(request.defaultExtension, "vkg");

    // Long texts never overflow the filter: the description yields to the
    // first mask, and masks that no longer fit are left out whole.
    const std::string longText(400, 'd');
    std::string manyMasks;
    for (int i = 0; i < 60; ++i)
        manyMasks += "*.e" + std::to_string(i) + " ";
    // Three ways to run out of room: a long description with a short mask, 60 masks of 350
    // characters with their blanks, and a single mask of 402 characters.
    for (const std::string& masks : {std::string("*.vkg"), manyMasks, "*." + longText})
    {
        FileDialog_c dialog(&owner);
        dialog.description = longText.c_str();
        dialog.setMaskText(masks.c_str());
        const std::string filter = dialog.filterBytes();
        // The shortest filter is one separator and two closing zeros. Without this check the
        // subtraction of zero and 3 below could wrap around.
        ASSERT_GE(filter.size(), 3u);
        EXPECT_LE(filter.size(), size_t(FileDialog_c::kFilterBytes));
        const size_t zero = filter.find('\0');
        // The second zero must be the last but one byte. An earlier one would end the mask list
        // too soon for a reader of the filter.
        EXPECT_EQ(filter.find('\0', zero + 1), filter.size() - 2) << masks;
        const std::string joined = filter.substr(zero + 1, filter.size() - zero - 3);
        std::string all = masks;
        // The generated list ends in a blank, which would become a trailing semicolon in the
        // expected text.
        all.erase(all.find_last_not_of(' ') + 1);
        std::replace(all.begin(), all.end(), ' ', ';');
        // Only the *.vkg case is this short. It must keep its mask despite the 400-character
        // description; the other two may lose masks.
        if (masks.size() < 250)
        {
            EXPECT_FALSE(joined.empty()) << masks;
        }
        EXPECT_EQ(all.rfind(joined, 0), 0u);
        // A prefix alone is not enough, since a list cut inside *.e12 would end in *.e1 and still
        // match. The next character has to be a semicolon, which proves that the cut lies between
        // masks.
        EXPECT_TRUE(joined.empty() || joined.size() == all.size() || all[joined.size()] == ';')
            << joined;
    }
}

TEST_F(FileDialog, SavingOverAnExistingFileAsksFirst)
{
    const fs::path existing = temp.path() / "pad.mod";
    std::ofstream(existing) << "x";
    for (const os::MessageAnswer answer : {os::MessageAnswer::No, os::MessageAnswer::Yes})
    {
        FileDialog_c dialog(&owner);
        dialog.title = "Save Envelope Parameters";
        dialog.mode = FileDialog_c::kSaveFile;
        dialog.setMaskText("*.mod");
        presenter.choose(existing.string());
        // Answering No turns the choice into an empty path, the same result as a cancel.
        presenter.answer(answer);
        const FilePath_c chosen = dialog.show();
        EXPECT_EQ(chosen.text(), answer == os::MessageAnswer::Yes ? program(existing) : "");
    }
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[0].caption, "Save Envelope Parameters");
    EXPECT_EQ(presenter.shown[0].text, "Overwrite existing file ?");
    EXPECT_EQ(presenter.shown[0].kind, os::MessageKind::YesNo);

    // A new name, or an existing file opened for reading, asks nothing.
    FileDialog_c fresh(&owner);
    fresh.mode = FileDialog_c::kSaveFile;
    presenter.choose((temp.path() / "new.mod").string());
    EXPECT_EQ(fresh.show().text(), program(temp.path() / "new.mod"));
    FileDialog_c open(&owner);
    presenter.choose(existing.string());
    EXPECT_EQ(open.show().text(), program(existing));
    // The count is still the two questions from the loop, so neither of these dialogs added one.
    EXPECT_EQ(presenter.shown.size(), 2u);
}

TEST_F(FileDialog, ANameTheProgramCannotExpressIsNoChoice)
{
    FileDialog_c dialog(&owner);
    // A colon is legal in a native name here, but FilePath_c drops it outside the drive position.
    // Returning ab.mod would name a different file, so the result is empty.
    presenter.choose((temp.path() / "a:b.mod").string());
    EXPECT_TRUE(dialog.show().isEmpty());
}

TEST_F(FileDialog, TheRememberedFolderFollowsTheChoice)
{
    const fs::path folder = temp.path() / "Sounds";
    fs::create_directories(folder);
    {
        FileDialog_c dialog(&owner);
        dialog.setRememberKey("Veltrana_MOD_Envelope");
        presenter.choose((folder / "pad.mod").string());
        dialog.show();
        // Written while the dialog is still open.
        EXPECT_EQ(stored("Veltrana_MOD_Envelope"), program(folder));
    }
    // The next dialog opens there; a cancel leaves the value as it is.
    {
        FileDialog_c dialog(&owner);
        dialog.setRememberKey("Veltrana_MOD_Envelope");
        EXPECT_TRUE(dialog.show().isEmpty());
        EXPECT_EQ(presenter.fileRequests.back().initialFolder, folder.string());
    }
    EXPECT_EQ(stored("Veltrana_MOD_Envelope"), program(folder));

    // The folder browser stores the folder it opened in, not the choice.
    {
        FileDialog_c dialog(&owner);
        dialog.setRememberKey("Veltrana_MOD_Envelope");
        dialog.mode = FileDialog_c::kChooseFolder;
        presenter.choose((temp.path() / "Other").string());
        // The browser opened in the remembered Sounds folder, so that is what gets stored again;
        // the chosen Other only appears in the result.
        EXPECT_EQ(dialog.show().text(), program(temp.path() / "Other"));
    }
    EXPECT_EQ(stored("Veltrana_MOD_Envelope"), program(folder));
}

TEST_F(FileDialog, AStartFolderIsStoredOnlyByTheDestructor)
{
    owner.base = FilePath_c("D:\\a\\b");
    {
        FileDialog_c dialog(&owner);
        dialog.setRememberKey("Start");
        dialog.setStartFolder(FilePath_c("..\\Presets"));
        presenter.choose((temp.path() / "x.mod").string());
        EXPECT_FALSE(dialog.show().isEmpty());
        // This must be checked inside the block: the choice has been made, but the value is
        // written when the dialog goes out of scope. What is stored then is the resolved start
        // folder, not the folder of x.mod.
        EXPECT_FALSE(stored("Start"));
    }
    EXPECT_EQ(stored("Start"), "D:\\a\\Presets");

    // Cancelled, under the default key: stored all the same.
    {
        FileDialog_c dialog(&owner);
        // A null key selects kDefaultKey, which the check after the block reads.
        dialog.setRememberKey(nullptr);
        dialog.setStartFolder(FilePath_c("E:\\q"));
        dialog.show();
    }
    EXPECT_EQ(stored(FileDialog_c::kDefaultKey), "E:\\q");

    // Destroyed without show: nothing.
    {
        FileDialog_c dialog(&owner);
        dialog.setRememberKey("Never");
        dialog.setStartFolder(FilePath_c("E:\\q"));
    }
    EXPECT_FALSE(stored("Never"));
}
