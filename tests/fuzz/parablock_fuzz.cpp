// Feeds arbitrary bytes to the tagged parameter block reader as a record of a
// set holding every stored kind, then checks that what the set writes back has
// the size the sizer announced. The first byte picks the row, the range step
// and the lock state, so short, strided and locked reads are exercised too.
#include "shell/ParaSet_c.h"
#include "shell/ParaSetMCFACT_c.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const char* const kAlt[] = {"SinTriRmpSqu", nullptr};

void declare(ParaSet_c& set)
{
    Parameter_c* r = set.getRow(0);
    r[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 200);
    r[1].defineEnum("Shape", "", 0, 3, 3, 0, "SinTriSawSqr", kAlt);
    r[2].defineInteger("Channel", 0, 16, 16);
    r[3].defineNote("Key", 0, 127, 0, 60);
    r[4].defineDecibel("Level", -54, 12, 0, true);
    r[5].defineOnOff("Active", 1);
    r[6].defineText("Path", true, true, "none");
    r[7].defineFloatArray("Curve", 3);
    r[8].defineBipolar("Pan", 0);
    r[9].defineNone("Scratch", 0, 10, 5);
    r[10].defineStringObject("File", false, false);
    r[11].defineNumeric("Cutoff", "Hz", 3.0f, 20, 20000, 0, 1000);
    set.finishDeclaration();
    set.resetAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ParaSet_c* set = []
    {
        auto* s = new ParaSet_c(0x54455354u, 2, 12);
        declare(*s);
        return s;
    }();
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const int row = control & 1;
    const int step = 1 + ((control >> 1) & 3);
    const int first = (control >> 3) & 7;
    // The record follows the control byte; copy it so reads past it are caught.
    std::vector<uint8_t> record(data + 1, data + size);
    int32_t order = record.size() >= 12 ? static_cast<int32_t>(ParaSet_c::getWord(&record[8])) : 0;
    uint32_t sizeWord = record.size() >= 8 ? ParaSet_c::getWord(&record[4]) : 0;
    ParaSetMCFACT_c::unscrambleHeader(order, sizeWord);

    set->setLocked((control & 0xC0) == 0xC0);
    set->resetSet(row);
    set->readRange(record.data(), static_cast<int64_t>(record.size()), row, first, 11, step);
    set->setLocked(false);

    std::vector<uint8_t> out(static_cast<size_t>(set->sizeOfSet(row)));
    if (set->writeSet(out.data(), row) != static_cast<int64_t>(out.size()))
        std::abort();
    std::string shown;
    for (int i = 0; i < 12; ++i)
        set->formatCurrent(row, i, shown);
    return 0;
}
