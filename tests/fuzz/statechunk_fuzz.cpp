// Feeds arbitrary bytes to the host's chunk loader of a plug-in object with
// the settings rows, the tuning table and two program rows holding every
// stored kind. The first byte picks the bank or the program form and whether
// programs are compressed. Whatever was loaded, the state the object writes
// back must load again to the very same bytes.
#include "platform/os/Presenter.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "shell/Synth.h"
#include "tests/core/EveryKindSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

class EveryKindModule : public Part_c
{
public:
    explicit EveryKindModule(uint32_t tag) : tag(tag) {}
    uint32_t getTypeId() const override { return tag; }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, everykind::kColumns);
        if (!paraSet_->isDeclared()) everykind::declare(*paraSet_);
    }

private:
    uint32_t tag;
};

class QuietPresenter final : public os::Presenter
{
public:
    os::MessageAnswer showMessage(std::string_view, std::string_view, os::MessageKind kind) override
    {
        return os::safeAnswer(kind);
    }
};

class FuzzSynth : public Synth
{
public:
    FuzzSynth()
        : Synth(nullptr, 1, 0, 8, 100, 50, 4096, 1, 4, 0, 1, 0, 0, "Fuzz", "FUZ1", "1.0", true,
                false),
          first(makeTypeCode("TST0")), second(makeTypeCode("TST1"))
    {
    }
    ~FuzzSynth() override { close(); }

    static constexpr uint32_t makeTypeCode(const char (&code)[5])
    {
        return Part_c::makeTypeCode(code);
    }

    void open() override
    {
        Synth::open();
        if (!openTables().instruments()) return;
        openTables().standInForMissingInstruments();
        int row = -1;
        moduleTable().registerModuleRow(&row, &first, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        moduleTable().registerModuleRow(&row, &second, 3, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        openTables().setMainModule(&first);
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    void outputsChanged() override {}
    uint32_t upgradeModuleTypeId(uint32_t tag) override
    {
        return tag == makeTypeCode("OLD0") ? makeTypeCode("TST0") : tag;
    }
    bool ignoreUnknownRecord(uint32_t tag, int) override { return tag == makeTypeCode("GOI2"); }

    void setCompression(bool on) { programStore().setCompressPrograms(on); }

    EveryKindModule first;
    EveryKindModule second;
};

std::vector<uint8_t> stateOf(FuzzSynth& synth, bool preset)
{
    void* data = nullptr;
    const VstInt32 size = synth.getChunk(&data, preset);
    if (size <= 0 || !data) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietPresenter presenter;
    static FuzzSynth* synth = []
    {
        os::installPresenter(&presenter);
        auto* s = new FuzzSynth;
        s->getUiLock().lock(); // keeps the idle timer out; this thread is the host's
        s->open();
        if (!s->lifeCycle().isOpen) std::abort();
        return s;
    }();
    if (size < 1) return 0;
    const bool preset = (data[0] & 1) != 0;
    synth->setCompression((data[0] & 2) != 0);
    // The chunk follows the control byte; copy it so reads past it are caught.
    std::vector<uint8_t> chunk(data + 1, data + size);
    synth->setChunk(chunk.empty() ? nullptr : chunk.data(), static_cast<VstInt32>(chunk.size()),
                    preset);
    synth->commandQueues().flushIdleQueue();

    std::vector<uint8_t> written = stateOf(*synth, preset);
    if (written.empty()) return 0;
    synth->setChunk(written.data(), static_cast<VstInt32>(written.size()), preset);
    synth->commandQueues().flushIdleQueue();
    if (stateOf(*synth, preset) != written) std::abort();
    return 0;
}
