// Feeds arbitrary bytes to the tuning-file reader: it must never crash, read
// out of bounds, hang, or leave an implausible entry in the table.
#include "core/NoteFreqTable_c.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NoteFreqTable_c table;
    table.declareGlobalParameters();
    table.readTunText(data, size);
    for (int n = 0; n < NoteFreqTable_c::kEntries; ++n)
        if (!NoteFreqTable_c::isPlausibleEntry(n, table.entry(n))) std::abort();
    for (double note = -30.0; note < 140.0; note += 0.75)
        (void)table.noteToFreq(note);
    return 0;
}
