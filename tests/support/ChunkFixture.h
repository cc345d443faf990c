// A plug-in object for tests of the program and bank chunks: the module
// fixture with hooks that upgrade "OLD0" to "TST0", skip "GOI2" and read
// "XTR0" blocks, helpers that build raw blocks and records, and a walk over
// the records of a chunk. The test thread holds the user-interface lock (as
// every MapSynth does), so only the test flushes the idle queue.
#pragma once

#include "shell/ChunkRecordReader.h"
#include "support/ModuleFixture.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport
{

using Bytes = std::vector<uint8_t>;

inline void appendWord(Bytes& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

constexpr int64_t kSizeOfWords = INT64_MIN;

// A record: tag, size word (12 + payload unless given), order, then the payload words.
inline Bytes record(uint32_t tag, int32_t order, std::initializer_list<int32_t> words,
                    int64_t size = kSizeOfWords)
{
    Bytes bytes;
    appendWord(bytes, tag);
    appendWord(bytes, static_cast<uint32_t>(size != kSizeOfWords
                                                ? size
                                                : 12 + 4 * static_cast<int64_t>(words.size())));
    appendWord(bytes, static_cast<uint32_t>(order));
    for (int32_t w : words)
        appendWord(bytes, static_cast<uint32_t>(w));
    return bytes;
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RecordHeader
{
    uint32_t tag;
    int32_t order;
    int64_t size;
};

// The records of a chunk in order, as the readers walk them.
inline std::vector<RecordHeader> recordsOf(const uint8_t* data, int64_t size)
{
    std::vector<RecordHeader> out;
    ChunkRecordReader reader(data, size);
    ChunkRecordReader::Record r;
    while (reader.next(r))
    {
        out.push_back({r.tag, r.order, r.size});
        reader.skip(r.size);
    }
    return out;
}

// A module whose only value is a float array of a given length, for
// programs of any size.
class TableModule : public Part_c
{
public:
    explicit TableModule(int elements) : elements(elements) {}
    uint32_t getTypeId() const override { return makeTypeCode("TAB0"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, 1);
        if (paraSet_->isDeclared()) return;
        paraSet_->getRow(0)[0].defineFloatArray("Table", elements);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    int elements;
};

class ChunkSynth : public MapSynth
{
public:
    explicit ChunkSynth(audioMasterCallback host, int parts = 1) : MapSynth(host, parts) {}
    ~ChunkSynth() override { close(); }

    uint32_t upgradeModuleTypeId(uint32_t tag) override
    {
        return tag == typeCode("OLD0") ? typeCode("TST0") : tag;
    }
    bool ignoreUnknownRecord(uint32_t tag, int) override { return tag == typeCode("GOI2"); }
    int readExtraRecord(uint32_t tag, int order, const uint8_t*, int size, int) override
    {
        extraRecords.push_back({tag, order, size});
        return tag == typeCode("XTR0") ? extraConsumes : -1;
    }

    // The state chunk as the host gets and sets it through the dispatcher.
    Bytes hostChunk(bool program)
    {
        void* data = nullptr;
        const auto size = dispatcher(effGetChunk, program ? 1 : 0, 0, &data, 0.0f);
        if (size <= 0 || !data) return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return Bytes(bytes, bytes + size);
    }
    VstIntPtr setHostChunk(bool program, Bytes bytes)
    {
        return dispatcher(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(bytes.size()),
                          bytes.data(), 0.0f);
    }

    std::vector<RecordHeader> extraRecords;
    int extraConsumes = 0;
};

} // namespace testsupport
