// Feeds arbitrary bytes to the sound-identity database reader: it must never
// crash, read out of bounds or hang, keep at most 1999 records, and every
// record it keeps must come back unchanged from the line it is written as.
#include "product/SoundIdDb.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<SoundIdRecord> records;
    SoundIdDb::readRecords(in, records);
    if (records.size() > static_cast<size_t>(SoundIdDb::kMaxRecords)) std::abort();

    std::string written;
    for (const SoundIdRecord& record : records)
    {
        if (record.soundId.empty() || record.programName.empty() || record.previousId.empty())
            std::abort();
        written += SoundIdDb::lineOf(record);
    }
    std::istringstream again(written);
    std::vector<SoundIdRecord> reread;
    SoundIdDb::readRecords(again, reread);
    if (reread.size() != records.size()) std::abort();
    for (size_t i = 0; i < records.size(); ++i)
        if (SoundIdDb::lineOf(reread[i]) != SoundIdDb::lineOf(records[i])) std::abort();
    return 0;
}
