// Feeds arbitrary bytes to the legacy import as foreign records met during a
// program load of an opened product object. The first byte picks the type
// code (those of the import model, the inner codes it refuses and one
// nobody bears), the second the record's order; the rest is the record's
// parameter block. A record is taken whole (its size) or skipped (0), never
// more, and two records in a row (patch globals first, as a sound stores
// them) must neither crash nor read past what they hold.
#include "platform/os/Presenter.h"
#include "product/Veltrana_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

class QuietPresenter final : public os::Presenter
{
public:
    os::MessageAnswer showMessage(std::string_view, std::string_view, os::MessageKind kind) override
    {
        return os::safeAnswer(kind);
    }
};

constexpr uint32_t kTags[] = {
    Part_c::makeTypeCode("SYG2"), Part_c::makeTypeCode("ML01"), Part_c::makeTypeCode("VCH1"),
    Part_c::makeTypeCode("TM01"), Part_c::makeTypeCode("GOD2"), Part_c::makeTypeCode("GO02"),
    Part_c::makeTypeCode("GCN1"), Part_c::makeTypeCode("SEQ1"), Part_c::makeTypeCode("VP02"),
    Part_c::makeTypeCode("VD01"), Part_c::makeTypeCode("VF01"), Part_c::makeTypeCode("VFS0"),
    Part_c::makeTypeCode("VXM0"), Part_c::makeTypeCode("VCM0"), Part_c::makeTypeCode("ME03"),
    Part_c::makeTypeCode("ME07"), Part_c::makeTypeCode("VD02"), Part_c::makeTypeCode("ML02"),
    Part_c::makeTypeCode("ME06"), Part_c::makeTypeCode("GOI2"),
};

// The record as the program reader hands it over: header and block, in a
// buffer of exactly its size so any read past it is caught.
int offer(Veltrana_c& plugin, uint32_t tag, int order, const uint8_t* block, size_t blockSize)
{
    std::vector<uint8_t> record(ParaSet_c::kHeaderBytes + blockSize);
    ParaSet_c::putWord(record.data(), tag);
    ParaSet_c::putWord(record.data() + 4, static_cast<uint32_t>(record.size()));
    ParaSet_c::putWord(record.data() + 8, static_cast<uint32_t>(order));
    for (size_t i = 0; i < blockSize; ++i)
        record[ParaSet_c::kHeaderBytes + i] = block[i];
    const int size = static_cast<int>(record.size());
    const int taken = plugin.readExtraRecord(tag, order, record.data(), size, 0);
    if (taken != 0 && taken != size) std::abort();
    return taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietPresenter presenter;
    static Veltrana_c* plugin = []
    {
        os::installPresenter(&presenter);
        auto* p = new Veltrana_c(nullptr);
        p->getUiLock().lock(); // keeps the idle timer out; this thread is the host's
        p->open();
        if (!p->lifeCycle().isOpen) std::abort();
        return p;
    }();
    if (size < 2) return 0;
    const uint32_t tag = kTags[data[0] % std::size(kTags)];
    const int order = static_cast<int8_t>(data[1]);
    data += 2;
    size -= 2;
    if (data[-2] & 0x80)
    {
        // Patch globals first, then the same bytes as the chosen module's record.
        offer(*plugin, kTags[0], 0, data, size);
    }
    offer(*plugin, tag, order, data, size);
    plugin->commandQueues().flushIdleQueue();
    return 0;
}
