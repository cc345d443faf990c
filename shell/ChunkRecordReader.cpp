#include "shell/ChunkRecordReader.h"

#include "core/ParaSetMCFACT_c.h"
#include "core/ParaSet_c.h"

ChunkRecordReader::ChunkRecordReader(const uint8_t* data, int64_t size)
    : bytes(data), byteCount(data && size > 0 ? size : 0)
{
}

namespace
{

// The size (signed) and order words of the header at `at`, unscrambled.
int64_t headerSize(const uint8_t* at, int32_t* orderOut = nullptr)
{
    int32_t order = static_cast<int32_t>(ParaSet_c::getWord(at + 8));
    uint32_t size = ParaSet_c::getWord(at + 4);
    ParaSetMCFACT_c::unscrambleHeader(order, size);
    if (orderOut) *orderOut = order;
    return static_cast<int32_t>(size);
}

} // namespace

bool ChunkRecordReader::next(Record& record) const
{
    const int64_t start = bytePosition;
    if (byteCount - start < kHeaderBytes) return false;
    const uint8_t* at = bytes + start;
    // A size word is signed; 0 or less ends the walk, and so does one that
    // would never move past its own header or runs past the end.
    int32_t order = 0;
    const int64_t signedSize = headerSize(at, &order);
    if (signedSize < kHeaderBytes || signedSize > byteCount - start) return false;
    record.tag = ParaSet_c::getWord(at);
    record.order = order;
    record.size = signedSize;
    record.data = at;
    return true;
}

void ChunkRecordReader::skip(int64_t bytes)
{
    if (bytes > 0 && bytes <= byteCount - bytePosition)
        bytePosition += bytes;
    else
        bytePosition = byteCount;
}

bool ChunkRecordReader::holdsWholeRecords(const uint8_t* data, int64_t size)
{
    ChunkRecordReader reader(data, size);
    Record record;
    if (!reader.next(record)) return false;
    while (reader.next(record))
        reader.skip(record.size);
    const int64_t left = reader.byteCount - reader.bytePosition;
    return left < kHeaderBytes || headerSize(reader.bytes + reader.bytePosition) <= left;
}
