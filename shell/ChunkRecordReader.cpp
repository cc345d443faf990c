#include "shell/ChunkRecordReader.h"

#include "shell/ParaSetMCFACT_c.h"
#include "shell/ParaSet_c.h"

ChunkRecordReader::ChunkRecordReader(const uint8_t* data, int64_t size)
    : bytes(data), byteCount(data && size > 0 ? size : 0)
{
}

bool ChunkRecordReader::next(Record& record) const
{
    const int64_t start = bytePosition;
    if (byteCount - start < kHeaderBytes) return false;
    const uint8_t* at = bytes + start;
    int32_t order = static_cast<int32_t>(ParaSet_c::getWord(at + 8));
    uint32_t size = ParaSet_c::getWord(at + 4);
    ParaSetMCFACT_c::unscrambleHeader(order, size);
    // A size word is signed; 0 or less ends the walk, and so does one that
    // would never move past its own header or runs past the end.
    const int64_t signedSize = static_cast<int32_t>(size);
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
