// Walks the records of a state chunk. Each record starts with three
// little-endian 32-bit words: its four-character tag, its size in bytes with
// these 12 header bytes, and its order. A negative order word marks a
// scrambled header (its order complemented, its size scrambled), which is
// undone here. The chunk is hostile: a record whose size is below the header
// or that reaches past the end of the bytes ends the walk, as the end of the
// bytes does, so no reader ever sees bytes beyond the chunk and every step
// advances.
#pragma once

#include <cstdint>

class ChunkRecordReader
{
public:
    static constexpr int64_t kHeaderBytes = 12;

    struct Record
    {
        uint32_t tag = 0;
        int32_t order = 0;
        int64_t size = 0;              // bytes, header included; kHeaderBytes..remaining
        const uint8_t* data = nullptr; // the record's first header byte
    };

    ChunkRecordReader(const uint8_t* data, int64_t size);

    // The record at the current position; false at the end of the walk.
    bool next(Record& record) const;
    // Moves on by bytes; a step that would not advance or would pass the
    // end ends the walk.
    void skip(int64_t bytes);
    int64_t position() const { return bytePosition; }

    // True when the bytes begin with a record and no record reaches past
    // their end: a chunk cut short ends inside its last record. A header
    // whose size ends the walk (0, or below the header) counts as an end.
    static bool holdsWholeRecords(const uint8_t* data, int64_t size);

private:
    const uint8_t* bytes;
    int64_t byteCount;
    int64_t bytePosition = 0;
};
