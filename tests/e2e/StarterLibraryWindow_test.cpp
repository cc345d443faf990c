// A fresh install (the build's install image: the plug-in with its starter
// library beside it, and a home of its own) in a host's window under Xvfb,
// used by clicks alone: the name bar's arrows step through the first bank's
// sounds, the bank page lists the banks and a click on one opens the sounds
// page on that bank's sounds, the first oscillator's waveform and filter
// load buttons open load pages listing the shipped shape files, and the
// setup page shows the library's path.
#include "editor/CFileTable_c.h"
#include "editor/TextDisplays.h"
#include "editor/VeltranaEditor_c.h"
#include "product/Veltrana_c.h"
#include "services/FileList_c.h"
#include "support/EditorViews.h"
#include "support/EditorWindow.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::inWindow;
using testsupport::PluginInstance;
using VSTGUI::CRect;

namespace
{

const fs::path kImage = fs::path(VELTRANA_PLUGIN_PATH).parent_path() / "install";

constexpr int kPrevProgramTag = 1292;
constexpr int kNextProgramTag = 1293;
constexpr int kBankPageTag = 1243;
constexpr int kSoundsPageTag = 1245;
constexpr int kBankTableTag = 1332;
constexpr int kSoundTableTag = 1336;
constexpr int kWaveformLoadTag = 1308; // the first oscillator's
constexpr int kFilterLoadTag = 1320;
constexpr int kWaveformTableTag = 1340;
constexpr int kFilterTableTag = 1351;
constexpr int kCloseOffset = 2;       // a file page's close button, after its table's tag
constexpr int kLibraryPathTag = 1625; // the setup page's library path

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names in a folder (sub-folders, or files with the extension) in the order
// the plug-in lists them: without regard to case.
std::vector<std::string> names(const fs::path& folder, const std::string& extension = "")
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (extension.empty() ? e.is_directory()
                              : (e.is_regular_file() && e.path().extension() == extension))
            out.push_back(extension.empty() ? e.path().filename().string()
                                            : e.path().stem().string());
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    return out;
}

std::vector<std::string> listed(FileList_c* list)
{
    std::vector<std::string> out;
    for (int i = 0; list && i < list->count(); ++i)
        out.push_back(list->entryStem(i).text());
    return out;
}

// Pages come and go by attaching their frames to the window's.
bool shown(const VSTGUI::CView* view)
{
    return view && view->isAttached();
}

// A table's cell for name index: names fill its columns top to bottom.
CRect cellOf(const CFileTable_c& table, int index)
{
    const CRect r = inWindow(table);
    const int rows = std::max(1, int(r.getHeight()) / table.getCellHeight());
    const double left = r.left + (index / rows) * table.getCellWidth();
    const double top = r.top + (index % rows) * table.getCellHeight();
    return CRect(left, top, left + table.getCellWidth(), top + table.getCellHeight());
}

TEST(StarterLibraryWindow, AFreshInstallShowsItsSoundsBanksAndShapeFilesByClicks)
{
    testsupport::EditorWindow w(
        {.started = true, .libraryPath = (kImage / "Veltrana.so").string()});
    ASSERT_TRUE(w.library.loaded()) << w.library.error();
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    PluginInstance& plugin = *w.instance;
    auto* product = static_cast<Veltrana_c*>(w.synth());

    auto control = [&](int tag) { return w.control(tag); };
    auto click = [&](const CRect& r) { return w.click(r); };
    auto clickTag = [&](int tag) { return w.clickTag(tag); };
    // The editor idles until the change shows; the limit only guards a hang.
    auto idleUntil = [&](const std::function<bool()>& done) { return w.idleUntil(done, 1500, 20); };
    // The plug-in's lists are read as its editor reads them, beside no idle flush.
    auto listedNow = [&](FileList_c* list)
    {
        testsupport::UiLockHeld held(*product);
        return listed(list);
    };
    auto programIs = [&](const std::string& name)
    { return idleUntil([&] { return plugin.text(effGetProgramName) == name; }); };
    auto tableShows = [&](int tag, size_t count)
    {
        auto* table = static_cast<CFileTable_c*>(control(tag));
        return idleUntil([&] { return shown(table) && table->getShownCount() == int(count); });
    };

    const fs::path libraryFolder = kImage / "Veltrana" / "Library";
    const std::vector<std::string> banks = names(libraryFolder);
    ASSERT_GE(banks.size(), 2u);
    const std::vector<std::string> firstBank = names(libraryFolder / banks[0], ".fxp");
    const std::vector<std::string> secondBank = names(libraryFolder / banks[1], ".fxp");
    ASSERT_GE(firstBank.size(), 2u);
    ASSERT_GE(secondBank.size(), 4u);

    // The name bar's arrows: each sound of the first bank in turn, and no
    // step past its last.
    EXPECT_TRUE(programIs(firstBank[0])) << "a fresh install starts on the first sound";
    for (size_t i = 1; i < firstBank.size(); ++i)
    {
        ASSERT_TRUE(clickTag(kNextProgramTag));
        EXPECT_TRUE(programIs(firstBank[i])) << "next arrow to " << firstBank[i];
    }
    ASSERT_TRUE(clickTag(kNextProgramTag));
    ASSERT_TRUE(clickTag(kPrevProgramTag));
    EXPECT_TRUE(programIs(firstBank[firstBank.size() - 2]))
        << "the previous arrow after the bank's end";

    // The bank page lists the banks; a click on the second opens the sounds
    // page on its sounds, and the host's program names are that bank's.
    ASSERT_TRUE(clickTag(kBankPageTag));
    ASSERT_TRUE(tableShows(kBankTableTag, banks.size())) << "the bank page shows every bank";
    EXPECT_EQ(listedNow(product->programStore().getBankList(0)), banks);
    ASSERT_TRUE(click(cellOf(*static_cast<CFileTable_c*>(control(kBankTableTag)), 1)));
    ASSERT_TRUE(tableShows(kSoundTableTag, secondBank.size()))
        << "the sounds page shows the chosen bank";
    EXPECT_EQ(listedNow(product->programStore().getProgramList(0)), secondBank);
    EXPECT_TRUE(programIs(secondBank[0])) << "a chosen bank starts on its first sound";
    for (size_t i = 0; i < secondBank.size(); ++i)
        EXPECT_EQ(plugin.text(effGetProgramNameIndexed, int(i)), secondBank[i]);

    // A sound picked on the sounds page, then the next arrow in the new bank.
    ASSERT_TRUE(click(cellOf(*static_cast<CFileTable_c*>(control(kSoundTableTag)), 2)));
    EXPECT_TRUE(programIs(secondBank[2]));
    if (shown(control(kSoundTableTag)))
    {
        ASSERT_TRUE(clickTag(kSoundTableTag + kCloseOffset));
    }
    ASSERT_TRUE(idleUntil([&] { return !shown(control(kSoundTableTag)); }));
    ASSERT_TRUE(clickTag(kNextProgramTag));
    EXPECT_TRUE(programIs(secondBank[3]));

    // The sounds page's own button shows the same bank.
    ASSERT_TRUE(clickTag(kSoundsPageTag));
    ASSERT_TRUE(tableShows(kSoundTableTag, secondBank.size()));
    ASSERT_TRUE(clickTag(kSoundTableTag + kCloseOffset));
    ASSERT_TRUE(idleUntil([&] { return !shown(control(kSoundTableTag)); }));

    // The load pages of the first oscillator's waveform and filter.
    struct LoadPage
    {
        int button, table;
        const char* folder;
        const char* extension;
        FileList_c& list;
    };
    const LoadPage pages[] = {
        {kWaveformLoadTag, kWaveformTableTag, "Waveforms", ".vkg", product->waveformFiles()},
        {kFilterLoadTag, kFilterTableTag, "Filtershapes", ".vkf", product->filterShapeFiles()},
    };
    for (const LoadPage& page : pages)
    {
        SCOPED_TRACE(page.folder);
        const std::vector<std::string> files =
            names(kImage / "Veltrana" / page.folder, page.extension);
        ASSERT_GE(files.size(), 8u);
        ASSERT_TRUE(clickTag(page.button));
        ASSERT_TRUE(tableShows(page.table, files.size()));
        EXPECT_EQ(listedNow(&page.list), files);
        ASSERT_TRUE(clickTag(page.table + kCloseOffset));
        ASSERT_TRUE(idleUntil([&] { return !shown(control(page.table)); }));
    }

    // The setup page shows the library path a fresh install points at: the
    // Library folder the install put beside the plug-in.
    ASSERT_TRUE(clickTag(VeltranaEditor_c::kSetupVisibleTag));
    const auto* libraryPath = static_cast<const CLabelKb*>(control(kLibraryPathTag));
    ASSERT_TRUE(idleUntil([&] { return shown(libraryPath); })) << "the setup page shows";
    EXPECT_EQ(libraryPath->shownText(), libraryFolder.lexically_normal().string());
}

} // namespace
