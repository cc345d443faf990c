/*
 * Moves the parameters of one set between modules, two clipboards and files, for a single module
 * or a null-terminated list of them. A block starts with the module's type code and its own size
 * in bytes, in the clipboard as in a file, and the code must match before the block is read in.
 * Loading takes the instrument's program lock, silences the part, applies the block and turns MIDI
 * on again. Pasting first copies the clipboard out under its own mutex and takes the program lock
 * only afterwards. The editor is refreshed once the program lock is released.
 */
#include "shell/ModuleManager_c.h"

#include "instrument/Instrument_c.h"
#include "services/FileDialog_c.h"
#include "services/File_c.h"
#include "core/Lock_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace
{

constexpr int64_t kWordBytes = 4;

// Every instance that is given these buffers shares them, so a block copied in one can be pasted
// in another; read or write them only under sClipboardMutex.
uint8_t sClipboardA[ModuleManager_c::kClipboardBytes];
uint8_t sClipboardB[ModuleManager_c::kClipboardBytes];
// Instances on different user-interface threads never see half a block.
std::mutex sClipboardMutex;

// Holds a lock for the scope; no lock counts as held.
class HeldLock
{
public:
    // lock() can fail, so a user of this class must test it before touching what the lock guards.
    // A null lock counts as held, which lets paste and reset go on for a set without an
    // instrument.
    explicit HeldLock(Lock_c* lock) : lock_(lock), held_(!lock || lock->lock()) {}
    ~HeldLock()
    {
        if (lock_ && held_) lock_->unlock();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    explicit operator bool() const { return held_; }

private:
    Lock_c* lock_;
    bool held_;
};

Lock_c* programLockOf(Instrument_c* instrument)
{
    return instrument ? &instrument->programLock() : nullptr;
}

ParaSet_c* setOf(const Part_c* module)
{
    return module ? module->getParaSet() : nullptr;
}

} // namespace

uint8_t* ModuleManager_c::processClipboardA()
{
    return sClipboardA;
}

uint8_t* ModuleManager_c::processClipboardB()
{
    return sClipboardB;
}

ModuleManager_c::ModuleManager_c(Synth* owner, uint8_t* clipboardA, uint8_t* clipboardB)
    : owner_(owner), clipboardA_(clipboardA), clipboardB_(clipboardB)
{
}

ModuleManager_c::~ModuleManager_c() = default;

void ModuleManager_c::refreshEditor()
{
    owner_->editorConnection().refreshEditor();
}

bool ModuleManager_c::moduleCommand(Part_c* module, int set, int command, const char* name,
                                    const FilePath_c* folder)
{
    if (!owner_ || !module || !name) return false;
    bool done = false;
    switch (command)
    {
    case kLoad:
    case kSave:
    {
        if (!folder) owner_->modulePresets().ensureModuleFolder(name);
        const bool load = command == kLoad;
        const FilePath_c path = chooseFile(load, name, "*.mod", folder);
        if (!load) return saveModuleFile(module, path, set);
        done = loadModuleFile(module, path, set);
        break;
    }
    case kCopyA:
    case kCopyB:
        return copyTo(module, set, command == kCopyA ? clipboardA_ : clipboardB_);
    case kPasteA:
    case kPasteB:
        done = pasteFrom(module, set, command == kPasteA ? clipboardA_ : clipboardB_);
        break;
    case kReset:
    {
        HeldLock program(programLockOf(owner_->openTables().getInstrument(set)));
        if (!program) return false;
        module->resetParamSets(set, set + 1);
        done = true;
        break;
    }
    default:
        return false;
    }
    module->notify(ModuleHost::kNotifyBlockReplaced, set, -1);
    refreshEditor();
    return done;
}

FilePath_c ModuleManager_c::chooseFile(bool load, const char* name, const char* masks,
                                       const FilePath_c* folder)
{
    if (!owner_ || !name) return FilePath_c();
    // The dialog is handed plain pointers into these strings, so they are named locals declared
    // ahead of it and outlive it.
    const std::string title = std::string(load ? "Load " : "Save ") + name + " Parameters";
    const std::string description = std::string(name) + " Parameters";
    FileDialog_c dialog(owner_);
    dialog.title = title.c_str();
    dialog.description = description.c_str();
    dialog.setMaskText(masks);
    if (folder)
        dialog.setStartFolder(*folder);
    else
        dialog.setRememberKey((owner_->figures().getProductName() + "_MOD_" + name).c_str());
    dialog.mode = load ? FileDialog_c::kOpenFile : FileDialog_c::kSaveFile;
    return dialog.show();
}

// bytesLeft counts from the tag, and the size word covers the whole block, its own eight header
// bytes included: with a size of 40, 32 bytes are read after the header. On false, block may hold
// part of the data, so callers must not apply it.
bool ModuleManager_c::readBlock(File_c& file, uint32_t typeCode, int64_t bytesLeft,
                                std::vector<uint8_t>& block)
{
    int32_t tag = 0, size = 0;
    if (file.readInt32(tag) != 4 || static_cast<uint32_t>(tag) != typeCode) return false;
    if (file.readInt32(size) != 4 || size <= 0) return false;
    // The size word is believed only as far as the file reaches.
    if (size > bytesLeft) return false;
    block.assign(static_cast<size_t>(size), 0);
    uint8_t header[2 * kWordBytes];
    ParaSet_c::putWord(header, static_cast<uint32_t>(tag));
    ParaSet_c::putWord(header + kWordBytes, static_cast<uint32_t>(size));
    // The two words just read go back to the front because readSet is given the block with its
    // header. A size below 8, say 5, takes only the first 5 header bytes and leaves nothing to
    // read.
    const int64_t headerBytes = std::min<int64_t>(size, sizeof(header));
    std::memcpy(block.data(), header, static_cast<size_t>(headerBytes));
    const int64_t rest = size - headerBytes;
    return rest == 0 || file.read(block.data() + headerBytes, static_cast<int>(rest)) == rest;
}

bool ModuleManager_c::readModuleFile(const FilePath_c& path, uint32_t typeCode,
                                     std::vector<uint8_t>& block)
{
    block.clear();
    if (path.isEmpty()) return false;
    const int64_t fileBytes = fileSize(path);
    File_c file;
    if (fileBytes < 2 * kWordBytes || !file.openForReading(path.c_str())) return false;
    if (readBlock(file, typeCode, fileBytes, block)) return true;
    block.clear();
    return false;
}

// On success MIDI stays inactive and the caller must turn it on again; on false nothing was
// changed. Callers hold the program lock, while the queue lock is released on return.
bool ModuleManager_c::silencePart(Instrument_c* instrument, int set)
{
    // The queue lock only for the voice table: rendering stays away from it
    // meanwhile, and event queuing waits no longer than this takes.
    HeldLock queue(&instrument->midiQueueLock());
    if (!queue) return false;
    instrument->setMidiActive(false);
    owner_->noteRouter().releasePartVoices(set);
    return true;
}

// Callers hold the program lock and have checked that the module has a parameter set; neither is
// tested here.
void ModuleManager_c::applyBlock(Part_c* module, int set, const std::vector<uint8_t>& block)
{
    setOf(module)->readSet(block.data(), static_cast<int64_t>(block.size()), set);
    module->onParamChanged(set, -1);
    owner_->instrumentProgramChanged(set);
}

bool ModuleManager_c::loadModuleFile(Part_c* module, const FilePath_c& path, int set)
{
    if (!module || !owner_ || path.isEmpty()) return false;
    Instrument_c* instrument = owner_->openTables().getInstrument(set);
    if (!instrument) return false;
    std::vector<uint8_t> block;
    // The file is read and its type code checked before any lock is taken, so a slow disk holds
    // nobody up and a wrong file leaves the sounding notes alone.
    if (!readModuleFile(path, module->getTypeId(), block)) return false;
    if (!setOf(module)) return false;

    HeldLock program(&instrument->programLock());
    if (!program || !silencePart(instrument, set)) return false;
    applyBlock(module, set, block);
    instrument->setMidiActive(true);
    return true;
}

bool ModuleManager_c::writeFile(const FilePath_c& path, const uint8_t* bytes, int64_t n)
{
    if (path.isEmpty() || !bytes || n <= 0 || n > INT32_MAX) return false;
    File_c file;
    return file.openForWriting(path.c_str()) && file.write(bytes, static_cast<int>(n)) == n;
}

bool ModuleManager_c::saveModuleFile(Part_c* module, const FilePath_c& path, int set)
{
    ParaSet_c* parameters = setOf(module);
    if (path.isEmpty() || !parameters) return false;
    // Its own buffer: the bytes handed to the host by getChunk stay as they are.
    std::vector<uint8_t> block(
        static_cast<size_t>(std::max<int64_t>(0, parameters->sizeOfSet(set))));
    const int64_t n = parameters->writeSet(block.data(), set);
    return writeFile(path, block.data(), n);
}

bool ModuleManager_c::copyTo(Part_c* module, int set, uint8_t* clipboard)
{
    ParaSet_c* parameters = setOf(module);
    // Checked before the clipboard is touched, so a set that is too large leaves the earlier copy
    // in place.
    if (!parameters || !clipboard || parameters->sizeOfSet(set) >= kClipboardBytes) return false;
    std::lock_guard<std::mutex> guard(sClipboardMutex);
    return parameters->writeSet(clipboard, set) > 0;
}

// The first word is the type code of the module copied first, or 0 without a clipboard; a paste
// accepts the block only for a module with this code.
uint32_t ModuleManager_c::clipboardACode() const
{
    if (!clipboardA_) return 0;
    std::lock_guard<std::mutex> guard(sClipboardMutex);
    return ParaSet_c::getWord(clipboardA_);
}

bool ModuleManager_c::pasteFrom(Part_c* module, int set, const uint8_t* clipboard)
{
    ParaSet_c* parameters = setOf(module);
    if (!parameters || !clipboard) return false;
    // Working on a copy lets sClipboardMutex go before the program lock is waited for, so other
    // instances can use the clipboard meanwhile.
    uint8_t block[kClipboardBytes];
    {
        std::lock_guard<std::mutex> guard(sClipboardMutex);
        std::memcpy(block, clipboard, sizeof(block));
    }
    if (ParaSet_c::getWord(block) != module->getTypeId()) return false;
    // The stored size is read as signed: a negative one becomes 0 and one beyond the clipboard
    // becomes kClipboardBytes, so readSet is never promised more bytes than block has.
    const int64_t size = std::clamp<int64_t>(
        static_cast<int32_t>(ParaSet_c::getWord(block + kWordBytes)), 0, kClipboardBytes);
    HeldLock program(programLockOf(owner_->openTables().getInstrument(set)));
    if (!program) return false;
    parameters->readSet(block, size, set);
    owner_->instrumentProgramChanged(set);
    return true;
}

// ---- Groups

bool ModuleManager_c::groupCommand(Part_c* const* modules, int set, int command, const char* name)
{
    if (!owner_ || !modules || !name) return false;
    switch (command)
    {
    case kLoad:
        return loadGroup(modules, set, name);
    case kSave:
        return saveGroup(modules, set, name);
    case kCopyA:
        return copyGroup(modules, set);
    case kPasteA:
        return pasteGroup(modules, set);
    case kReset:
        return resetGroup(modules, set);
    // Groups use clipboard A alone, so the commands for B end here.
    default:
        return false;
    }
}

bool ModuleManager_c::copyGroup(Part_c* const* modules, int set)
{
    std::lock_guard<std::mutex> guard(sClipboardMutex);
    // The old contents go first, even if the group is refused below, so no leftover block can be
    // taken for part of this group.
    std::memset(clipboardA_, 0, kClipboardBytes);
    int64_t total = 0;
    for (Part_c* const* m = modules; *m; ++m)
    {
        if (!setOf(*m)) return false;
        total += setOf(*m)->sizeOfSet(set);
    }
    if (total <= 0 || total >= kGroupClipboardLimit) return false;
    uint8_t* at = clipboardA_;
    // The total was checked in a pass of its own, so writing starts only when all blocks fit. Each
    // writeSet moves on by the bytes it wrote: after blocks of 100 and 60 bytes the next begins at
    // 160.
    for (Part_c* const* m = modules; *m; ++m)
        at += setOf(*m)->writeSet(at, set);
    return true;
}

bool ModuleManager_c::pasteGroup(Part_c* const* modules, int set)
{
    uint8_t blocks[kClipboardBytes];
    {
        std::lock_guard<std::mutex> guard(sClipboardMutex);
        std::memcpy(blocks, clipboardA_, sizeof(blocks));
    }
    bool pasted = true;
    {
        HeldLock program(programLockOf(owner_->openTables().getInstrument(set)));
        if (!program) return false;
        int64_t position = 0;
        // Blocks must lie in the order of the modules. The walk stops at the first that does not
        // fit, and modules before it keep what was pasted, so false can mean a partly pasted
        // group.
        for (Part_c* const* m = modules; *m; ++m)
        {
            const int64_t left = kClipboardBytes - position;
            ParaSet_c* parameters = setOf(*m);
            if (!parameters || left < 2 * kWordBytes ||
                ParaSet_c::getWord(blocks + position) != (*m)->getTypeId())
            {
                pasted = false;
                break;
            }
            const int64_t size =
                static_cast<int32_t>(ParaSet_c::getWord(blocks + position + kWordBytes));
            // A block that does not advance or runs past the clipboard ends the walk.
            if (size <= 0 || size > left)
            {
                pasted = false;
                break;
            }
            parameters->readSet(blocks + position, size, set);
            (*m)->onParamChanged(set, -1);
            owner_->instrumentProgramChanged(set);
            position += size;
        }
    }
    refreshEditor();
    return pasted;
}

bool ModuleManager_c::resetGroup(Part_c* const* modules, int set)
{
    bool reset = true;
    {
        HeldLock program(programLockOf(owner_->openTables().getInstrument(set)));
        if (!program) return false;
        for (Part_c* const* m = modules; *m; ++m)
        {
            if (!setOf(*m))
            {
                reset = false;
                break;
            }
            setOf(*m)->resetSet(set);
            (*m)->onParamChanged(set, -1);
        }
    }
    refreshEditor();
    return reset;
}

bool ModuleManager_c::saveGroup(Part_c* const* modules, int set, const char* name)
{
    owner_->modulePresets().ensureModuleFolder(name);
    const FilePath_c path = chooseFile(false, name, "*.mgp", nullptr);
    if (path.isEmpty()) return false;
    std::vector<uint8_t> bytes;
    // All blocks are gathered in memory first, so a module that fails leaves an existing file
    // untouched.
    for (Part_c* const* m = modules; *m; ++m)
    {
        ParaSet_c* parameters = setOf(*m);
        const int64_t size = parameters ? parameters->sizeOfSet(set) : 0;
        if (size <= 0) return false;
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(size));
        // The address is taken after resize, which may move the bytes; a pointer kept from an
        // earlier round could dangle.
        if (parameters->writeSet(bytes.data() + at, set) != size) return false;
    }
    return writeFile(path, bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool ModuleManager_c::loadGroup(Part_c* const* modules, int set, const char* name)
{
    owner_->modulePresets().ensureModuleFolder(name);
    const FilePath_c path = chooseFile(true, name, "*.mgp", nullptr);
    Instrument_c* instrument = owner_->openTables().getInstrument(set);
    const int64_t fileBytes = path.isEmpty() ? -1 : fileSize(path);
    File_c file;
    if (!instrument || fileBytes <= 0 || !file.openForReading(path.c_str())) return false;
    bool loaded = true;
    {
        HeldLock program(&instrument->programLock());
        if (!program || !silencePart(instrument, set)) return false;
        int64_t position = 0;
        std::vector<uint8_t> block;
        for (Part_c* const* m = modules; *m && loaded; ++m)
        {
            // Each block may use only what earlier ones left: in a file of 160 bytes, after a
            // first block of 100, the second may claim at most 60.
            loaded = setOf(*m) && readBlock(file, (*m)->getTypeId(), fileBytes - position, block);
            if (!loaded) break;
            silencePart(instrument, set);
            applyBlock(*m, set, block);
            position += static_cast<int64_t>(block.size());
        }
        // Reached after a failed block too, so the part can play again; the modules loaded before
        // the failure keep their new values.
        instrument->setMidiActive(true);
    }
    refreshEditor();
    return loaded;
}
