// The sound-identity tools: collecting the ids of every program into the
// database, stamping a bank folder with a sound set, removing unknown ids
// from a history, the information page, and the batch export of a folder of
// program files. They walk banks and programs as a user would, through the
// framework's selection, so the last program visited stays loaded.
#include "product/Veltrana_c.h"

#include "product/ForeignSoundImport.h"

#include "platform/os/NumberText.h"
#include "services/FileList_c.h"
#include "services/FileMaskList_c.h"
#include "services/MessageBoxes.h"
#include "services/String_c.h"

#include <string>
#include <vector>

namespace
{

constexpr int kPresetSavePathTag = 1290;
// Upper limits of the walks over banks and programs; a walk ends earlier at the first bank or
// program that cannot be selected.
constexpr int kListedBanks = 160;
constexpr int kListedPrograms = 160;
constexpr int kExportListing = 512; // files of a folder the export steps through
constexpr int kInfoColumn = 36;
constexpr int kInfoLines = 25;
constexpr size_t kLabelFolderChars = 10;
constexpr size_t kLabelTitleChars = 28;

// Splits a history at its semicolons. The code below takes the last entry as the sound's own id
// and the one before it as its predecessor, so the order of the entries must be kept.
std::vector<std::string> idTokens(const std::string& history)
{
    std::vector<std::string> ids;
    String_c(history).split(ids, ';');
    return ids;
}

std::string padded(const std::string& text)
{
    String_c out(text);
    out.padTo(kInfoColumn, ' ');
    return out;
}

} // namespace

void Veltrana_c::programFileTitle(std::string& title) const
{
    // Cleared first, so that an empty title tells the caller that the loaded program has no file
    // path.
    title.clear();
    const FilePath_c path = programStore().getPresetLoadPath(0);
    if (!path.isEmpty()) title = path.fileName().withoutExtension().text();
}

FilePath_c Veltrana_c::exportRoot() const
{
    return FilePath_c::joinText(FilePath_c::joinText(modulePresets().getPlugInFolder(), "Veltrana"),
                                "Export");
}

// Saves the current program back into its own file, unstamped, through the
// instrument's "Preset Save Path" tag.
void Veltrana_c::saveProgramBack()
{
    // The flag is down just for this one call, so the save has to happen inside setParameterValue;
    // a save put off until later would run with stamping switched on again.
    soundIdStamping_ = false;
    parameterService().setParameterValue(kPresetSavePathTag, programStore().getPresetLoadPath(0));
    soundIdStamping_ = true;
}

void Veltrana_c::collectSoundIds()
{
    for (int bank = 0; bank < kListedBanks; ++bank)
    {
        // A bank that cannot be selected ends the whole collection, while a program that cannot be
        // selected ends just its own bank.
        if (!selectBank(0, bank)) return;
        for (int program = 0; program < kListedPrograms; ++program)
        {
            if (!selectProgram(0, program)) break;
            std::string history, title;
            glo_.getString(0, VeltranaGlo_c::kSoundId, history);
            programFileTitle(title);
            const std::vector<std::string> ids = idTokens(history);
            if (ids.empty() || title.empty()) continue;
            // With the history "A;B;C", C is added under this title with B as its predecessor. A
            // history of one id has no predecessor and passes "0".
            soundIds_.add(ids.back(), title, ids.size() > 1 ? ids[ids.size() - 2] : "0",
                          glo_.getSoundSetId());
        }
    }
}

void Veltrana_c::setBankSoundSet(int n)
{
    const char* const caption = "Setting Sound Set Id";
    const std::string question =
        os::formatString("Set all presets in this bank folder to Id=%d \"%s\"", n, soundSetName(n));
    if (!askYesNoString(caption, question)) return;
    for (int program = 0; program < kListedPrograms; ++program)
    {
        if (!selectProgram(0, program)) break;
        // Programs that already carry the id are passed over, so their files are not written
        // again.
        if (glo_.getSoundSetId() == n) continue;
        glo_.setSoundSetId(n);
        saveProgramBack();
    }
    showError(caption, "Setting Id has finished !");
}

void Veltrana_c::removeUnknownSoundIds()
{
    if (askYesNo("Removing unknown Sound Id", "Remove all unknown SId's from this sound ?"))
    {
        std::string history;
        glo_.getString(0, VeltranaGlo_c::kSoundId, history);
        const std::vector<std::string> ids = idTokens(history);
        if (!ids.empty())
        {
            std::string kept;
            for (size_t i = 0; i < ids.size(); ++i)
            {
                // The last id is kept even when the database does not know it, since it is the
                // sound's own. If A alone is known, "A;B;C" becomes "A;C".
                if (i + 1 < ids.size() && !soundIds_.find(ids[i], nullptr, nullptr, nullptr))
                    continue;
                if (!kept.empty()) kept += ';';
                kept += ids[i];
            }
            // The shortened history must be in the program before the save, which writes the
            // program as it stands.
            glo_.setString(0, VeltranaGlo_c::kSoundId, kept);
            saveProgramBack();
        }
    }
    // The page is rebuilt after a "no" as well, so it shows the current program either way.
    showSoundInfo();
    editorConnection().refreshEditor();
}

void Veltrana_c::showSoundInfo()
{
    // All lines are emptied first; otherwise a shorter history would leave lines of the previous
    // sound below its own.
    for (int line = 0; line < kInfoLines; ++line)
        tmp_.setString(0, VeltranaTmp_c::kFirstSoundInfo + line, std::string());
    std::string history, title;
    glo_.getString(0, VeltranaGlo_c::kSoundId, history);
    const std::vector<std::string> ids = idTokens(history);
    if (ids.empty()) return;
    programFileTitle(title);
    tmp_.setString(0, VeltranaTmp_c::kFirstSoundInfo,
                   padded(ids.back()) + padded(title) + soundSetName(glo_.getSoundSetId()));
    int line = 1;
    for (int i = static_cast<int>(ids.size()) - 2; i >= 0 && line < kInfoLines; --i, ++line)
    {
        const std::string& id = ids[static_cast<size_t>(i)];
        std::string name;
        int set = 0;
        const std::string text =
            soundIds_.find(id, &name, nullptr, &set)
                ? padded(id) + padded(name) + soundSetName(set)
                : padded(id) + "Sound Id not in database - No additional info available";
        tmp_.setString(0, VeltranaTmp_c::kFirstSoundInfo + line, text);
    }
}

void Veltrana_c::exportSoundBank()
{
    FilePath_c file = programStore().getPresetLoadPath(0);
    if (file.isEmpty()) return;
    const std::string name = file.parent().fileName().text() + "_C";
    const FilePath_c target =
        FilePath_c::join(exportRoot(), FilePath_c(FilePath_c::sanitize(name)));
    // Creates the levels above the target; the loop adds the target folder itself.
    createFolderChain(exportRoot());
    const FileMaskList_c masks("fxp");
    while (!file.isEmpty())
    {
        createFolder(target.c_str());
        // Raised again before each load, so that a file whose import was incomplete does not keep
        // the next one from being written.
        setImportComplete(true);
        if (importModel_)
            importModel_->soundLabel() =
                name.substr(0, kLabelFolderChars) + "/" +
                file.fileName().withoutExtension().text().substr(0, kLabelTitleChars);
        // A file that does not load would leave the previous program to be
        // written under its name: it is skipped instead.
        if (loadProgramFile(0, file) > 0)
        {
            // Loading is not enough: a program whose import ended incomplete is passed over here
            // without a message. The qualified call goes straight to the base class's save.
            if (isImportComplete())
                Synth::saveProgramFile(0, FilePath_c::join(target, file.fileName()));
        }
        else
        {
            showErrorString("Korbeth Load Error",
                            "Could not load this preset!\n" +
                                EditorCommands::shortenedPathText(file.text()));
        }
        // A fresh, empty path for each search: if no neighbour is filled in, it stays empty and
        // ends the loop.
        FilePath_c next;
        findNeighbourFile(true, file, next, masks, kExportListing);
        file = next;
    }
}
