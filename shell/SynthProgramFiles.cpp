// Program files and program lists. A program travels as a standard
// single-program file (".fxp", opaque-chunk form, every number big-endian):
//   0 "CcnK"   4 byte size (0)   8 "FPCh"   12 format version (1)
//   16 fxID    20 plug-in version (1)      24 program count (1)
//   28 name (28 bytes, zero-filled)        56 chunk size n   60 n chunk bytes
// The reader checks only the fxID (in either byte order) and that a chunk of
// positive size is there whole; the chunk reader decides the rest.
//
// Each part browses its programs through two sorted listings: the bank list
// (the sibling folders of the folder holding the current program) and the
// program list (the program files of the selected bank folder). Their
// positions are the part's "Bank" and "Program" settings, and the program
// list names the host's programs. Everything here runs on the user-interface
// thread.
#include "shell/Synth.h"

#include "platform/os/Utf16.h"
#include "services/FileList_c.h"
#include "services/File_c.h"
#include "core/ParaInfo.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/SynGloIns_c.h"
#include "shell/SysGlo_c.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace
{

constexpr int kHeaderBytes = 60;
constexpr int kFxIdOffset = 16;
constexpr int kNameOffset = 28;
constexpr int kNameBytes = 28;
constexpr int kChunkSizeOffset = 56;
constexpr int kHostNameChars = kVstMaxProgNameLen - 1;
const char* const kPlaceholderProgram = "NotExistentPreset.FXP";
const char* const kUnknownName = "unknown";

void putBigEndian(uint8_t* at, uint32_t word)
{
    at[0] = static_cast<uint8_t>(word >> 24);
    at[1] = static_cast<uint8_t>(word >> 16);
    at[2] = static_cast<uint8_t>(word >> 8);
    at[3] = static_cast<uint8_t>(word);
}

uint32_t getBigEndian(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

// The default preset path shared by every instance in the process.
struct DefaultPresetCache
{
    std::mutex mutex;
    FilePath_c path;
    bool read = false;
};

DefaultPresetCache& defaultPresetCache()
{
    static DefaultPresetCache cache;
    return cache;
}

constexpr uint32_t kPartSettingsTag = Part_c::makeTypeCode("SYG1");

} // namespace

Part_c* Synth::programSettings() const
{
    return firstObjectOfTag(kPartSettingsTag);
}

int Synth::clampedPart(int part) const
{
    return std::clamp(part, 0, std::max(partCount - 1, 0));
}

FileList_c* Synth::getBankList(int part) const
{
    return bankLists ? &bankLists[static_cast<size_t>(clampedPart(part))] : nullptr;
}

FileList_c* Synth::getProgramList(int part) const
{
    return programLists ? &programLists[static_cast<size_t>(clampedPart(part))] : nullptr;
}

FilePath_c Synth::getPresetLoadPath(int part) const
{
    FilePath_c path;
    if (const Part_c* settings = programSettings())
        settings->getPath(clampedPart(part), SynGloIns_c::kPresetLoadPath, path);
    return path;
}

void Synth::setPresetLoadPath(int part, const FilePath_c& path)
{
    Part_c* settings = programSettings();
    if (settings && !path.isEmpty())
        settings->setPath(clampedPart(part), SynGloIns_c::kPresetLoadPath, path);
}

void Synth::pulseChangeMarker()
{
    setParameterAutomated(paramService.changeMarkerParameter, 1.0f);
    setParameterAutomated(paramService.changeMarkerParameter, 0.0f);
}

// ------------------------------------------------------------------ files

void Synth::saveProgramFile(int part, const FilePath_c& path)
{
    const uint8_t* data = nullptr;
    const int size = getInstrumentProgramChunk(part, &data);
    if (!data || size <= 0 || path.isEmpty()) return;
    File_c file;
    if (!file.openForWriting(path.c_str())) return;

    uint8_t header[kHeaderBytes] = {};
    std::memcpy(header, "CcnK", 4);
    std::memcpy(header + 8, "FPCh", 4);
    putBigEndian(header + 12, 1);
    putBigEndian(header + kFxIdOffset, static_cast<uint32_t>(cEffect.uniqueID));
    putBigEndian(header + 20, 1);
    putBigEndian(header + 24, 1);
    char name[kNameBytes + 64] = {};
    getProgramName(name);
    std::memcpy(header + kNameOffset, name, kNameBytes - 1);
    putBigEndian(header + kChunkSizeOffset, static_cast<uint32_t>(size));
    const bool written =
        file.write(header, kHeaderBytes) == kHeaderBytes && file.write(data, size) == size;
    file.close();
    // A file that could not be written whole is not made the part's program.
    if (!written) return;

    locateProgramInLists(part, path);
    setPresetLoadPath(currentPart, path);
    pulseChangeMarker();
}

int Synth::readProgramFile(int part, const FilePath_c& path)
{
    File_c file;
    if (!file.openForReading(path.c_str())) return 0;
    uint8_t header[kHeaderBytes] = {};
    const int got = std::max(file.read(header, kHeaderBytes), 0);
    if (got >= kFxIdOffset + 4)
        lastFxIdRead = static_cast<int32_t>(ParaSet_c::getWord(header + kFxIdOffset));
    if (got < kHeaderBytes || !isAcceptedFxId(uniqueIdText.c_str(), lastFxIdRead)) return 0;

    // The size word is weighed against what the file holds before anything
    // is allocated for it.
    const int32_t size = static_cast<int32_t>(getBigEndian(header + kChunkSizeOffset));
    const int64_t remaining = fileSize(path) - kHeaderBytes;
    if (size <= 0 || int64_t{size} > remaining) return 0;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    if (!bytes || file.read(bytes.get(), size) != size) return 0;
    const int result = setInstrumentProgramChunk(part, bytes.get(), size, path.c_str());
    programFileRead = true;
    // A chosen program file (the host's program number, a load page) is the
    // sound from now on, also when it came before the first resume.
    if (result > 0) stateEstablished = true;
    return result;
}

int Synth::loadProgramFile(int part, const FilePath_c& path)
{
    if (path.isEmpty()) return 0;
    setParameterAutomated(paramService.changeMarkerParameter, 1.0f);
    const int result = readProgramFile(part, path);
    if (result > 0)
    {
        setPresetLoadPath(part, path);
        locateProgramInLists(part, path);
    }
    pulseChangeMarker();
    return result;
}

bool Synth::isAcceptedFxId(const char* text, int32_t id) const
{
    if (!text) return false;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i + 4 <= length; i += 5)
    {
        const auto c = [&](size_t k)
        { return static_cast<uint32_t>(static_cast<uint8_t>(text[i + k])); };
        const uint32_t forward = c(0) << 24 | c(1) << 16 | c(2) << 8 | c(3);
        const uint32_t reversed = c(3) << 24 | c(2) << 16 | c(1) << 8 | c(0);
        if (static_cast<uint32_t>(id) == forward || static_cast<uint32_t>(id) == reversed)
            return true;
        if (i + 4 == length) break;
    }
    return false;
}

void Synth::loadStartupProgram()
{
    if (!startupProgramEnabled || !systemSettings)
    {
        stateEstablished = true;
        return;
    }
    stateEstablished = loadProgramFile(0, systemSettings->getStartupPresetPath()) > 0;
}

// ------------------------------------------------------------------ lists

void Synth::locateProgramInLists(int part, const FilePath_c& path)
{
    if (path.isEmpty() || !bankLists || !programLists) return;
    part = clampedPart(part);
    FileList_c& banks = bankLists[static_cast<size_t>(part)];
    const int bank = std::max(banks.locate(path, true), 0);
    const FilePath_c folder = banks.entry(bank, true);
    // A path outside the bank folder names no program there.
    const FilePath_c program =
        path.isWithin(folder) ? path : FilePath_c::joinText(folder, kPlaceholderProgram);
    const int index = std::max(programLists[static_cast<size_t>(part)].locate(program, false), 0);
    if (Part_c* settings = programSettings())
    {
        settings->setInt(part, SynGloIns_c::kBank, bank);
        settings->setInt(part, SynGloIns_c::kProgram, index);
    }
    if (part == currentPart) setProgramOfCurrentPart(index);
    if (refreshAfterRestore)
    {
        refreshEditor();
        updateDisplayIfOpen();
    }
}

bool Synth::selectBank(int part, int bank)
{
    Part_c* settings = programSettings();
    if (bank < 0 || part != currentPart || !bankLists || !programLists || !settings) return false;
    part = clampedPart(part);
    FileList_c& banks = bankLists[static_cast<size_t>(part)];
    if (bank >= banks.count()) return false;
    settings->setInt(part, SynGloIns_c::kBank, bank);
    const FilePath_c folder = banks.entry(bank, true);
    settings->setInt(part, SynGloIns_c::kProgram, 0);
    FileList_c& programs = programLists[static_cast<size_t>(part)];
    programs.setFolder(folder, false);
    if (programs.count() > 0)
    {
        const FilePath_c first = programs.entry(0, true);
        if (!first.isEmpty())
        {
            settings->setPath(part, SynGloIns_c::kPresetLoadPath, first);
            onParameterChanged(part, settings, SynGloIns_c::kPresetLoadPath);
            setProgramOfCurrentPart(0);
        }
    }
    refreshEditor();
    if (part == currentPart) currentBank = bank;
    return true;
}

void Synth::programListChanged(int part, int)
{
    // Files may have been saved, renamed or removed while the page was open.
    if (!bankLists || !programLists) return;
    part = clampedPart(part);
    bankLists[static_cast<size_t>(part)].scan(true);
    programLists[static_cast<size_t>(part)].scan(false);
    updateDisplayIfOpen();
}

bool Synth::selectProgram(int part, int program)
{
    Part_c* settings = programSettings();
    if (part != currentPart || program < 0 || program >= programCount || !programLists || !settings)
        return false;
    part = clampedPart(part);
    FileList_c& programs = programLists[static_cast<size_t>(part)];
    if (program >= programs.count()) return false;
    const bool refresh = refreshAfterRestore;
    refreshAfterRestore = false;
    settings->setInt(part, SynGloIns_c::kProgram, program);
    const FilePath_c path = programs.entry(program, true);
    if (!path.isEmpty()) settings->setPath(part, SynGloIns_c::kPresetLoadPath, path);
    if (part == currentPart) setProgramOfCurrentPart(program);
    onParameterChanged(part, settings, SynGloIns_c::kPresetLoadPath);
    refreshAfterRestore = refresh;
    if (refresh && hostKind != kHostReaper) updateDisplayIfOpen();
    return true;
}

void Synth::revertToSnapshot(int part)
{
    Part_c* settings = programSettings();
    if (!snapshotTaken || !programFileRead || !settings || !bankLists || !programLists) return;
    part = clampedPart(part);
    if (snapshotList >= 0 && snapshotList != settings->getInt(part, SynGloIns_c::kBank))
    {
        settings->setInt(part, SynGloIns_c::kBank, snapshotList);
        programLists[static_cast<size_t>(part)].setFolder(
            bankLists[static_cast<size_t>(part)].entry(snapshotList, true), false);
    }
    if (snapshotProgramNumber >= 0) selectProgram(part, snapshotProgramNumber);
    restoreSnapshot();
}

bool Synth::getProgramNameIndexed(VstInt32, VstInt32 index, char* text)
{
    if (!text || index < 0 || index >= programCount) return false;
    if (!isOpen) open();
    if (!stateEstablished)
    {
        HostBusyScope busy(*this);
        refreshAfterRestore = false;
        loadStartupProgram();
        refreshAfterRestore = true;
    }
    FileList_c* list = getProgramList(currentPart);
    const FilePath_c name = list ? list->entryStem(index) : FilePath_c();
    const char* shown = name.isEmpty() ? kUnknownName : name.c_str();
    // Program names reach hosts in 24 bytes with the terminator, cut at a
    // character's end.
    const size_t n = os::utf8CutLength(shown, static_cast<size_t>(kHostNameChars));
    std::memcpy(text, shown, n);
    text[n] = '\0';
    return true;
}

// The host names the program through the first product module: its text
// parameter 1 in the current part's set. Any other kind of parameter there
// keeps its value.
void Synth::setProgramNameParameter(const char* name)
{
    constexpr int kNameParameter = 1;
    const ModuleRow* row = getModuleRowCount() >= 3 ? getModuleRow(2) : nullptr;
    Part_c* module = row && row->objects ? row->objects[0] : nullptr;
    const ParaSet_c* set = module ? module->getParaSet() : nullptr;
    if (!name || !set || set->getParamsPerSet() <= kNameParameter) return;
    const Parameter_c* parameter = set->getParam(currentPart, kNameParameter);
    if (!parameter || parameter->getType() != ParaInfo::kText) return;
    module->setText(currentPart, kNameParameter, name);
    notifyModuleParameters(module, kNameParameter, currentPart, false, true);
}

void Synth::rebaseOnLibraryFolder(FilePath_c& path)
{
    if (!systemSettings || path.isEmpty()) return;
    const FilePath_c library = systemSettings->getLibraryPath();
    if (library.isEmpty()) return;
    path = FilePath_c::join(FilePath_c::join(library, path.parent().fileName()), path.fileName());
}

// A bank names each part's program by its stored path; the library may have
// moved since, so the path is looked up below the current library first.
void Synth::setUpPresetFolder(int part)
{
    FilePath_c path = getPresetLoadPath(part);
    rebaseOnLibraryFolder(path);
    locateProgramInLists(part, path);
}

// ------------------------------------------------------------------ start-up folders

FilePath_c Synth::defaultPresetPath(const FilePath_c& path, bool keep)
{
    DefaultPresetCache& cache = defaultPresetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.read && systemSettingsSet)
    {
        std::string stored;
        systemSettingsSet->getString(0, SysGlo_c::kDefaultPresetPath, stored);
        cache.path = FilePath_c(stored);
        cache.read = true;
    }
    if (cache.path.isEmpty() || !keep)
    {
        if (systemSettings) systemSettings->setPath(0, SysGlo_c::kDefaultPresetPath, path);
        cache.path = path;
    }
    return cache.path;
}

void Synth::initProgramLists(const FilePath_c& folder, bool keep)
{
    hostProgramChange(0);
    if (!programLists) return;
    for (int part = 0; part < partCount; ++part)
    {
        FileList_c& programs = programLists[static_cast<size_t>(part)];
        programs.setFolder(folder, false);
        FilePath_c first = programs.entry(0, true);
        if (first.text() == "empty") first = FilePath_c();
        const FilePath_c chosen = defaultPresetPath(first, keep);
        if (chosen.isEmpty()) continue;
        locateProgramInLists(part, chosen);
        loadProgramFile(part, chosen);
    }
}

void Synth::setPresetPath(const FilePath_c& path, bool keep)
{
    if (systemSettings && !systemSettings->isLoaded()) systemSettings->loadSettings();
    initProgramLists(path.isAbsolute() ? path : FilePath_c::join(getPlugInFolder(), path), keep);
    stateEstablished = true;
}

void Synth::handlePresetFolder(const FilePath_c& folder)
{
    FilePath_c first;
    findFirstKitFile(FilePath_c::join(getPlugInFolder(), folder), first, programCount);
    presetFolderHook(defaultPresetPath(first, true));
    stateEstablished = true;
}
