/*
 * Turns preset bytes into a PresetFile and back. Reading runs through one recursive function: it
 * checks the header, fills the fields that belong to the record's kind, then takes a chunk, a row
 * of floats, or nested program records read by the same function. A cursor that refuses to pass
 * the end of the bytes feeds these steps. Writing appends fields to a growing buffer with a zero
 * in the size field, which is filled in once the record is complete, so nested records are closed
 * before the one around them.
 */
#include "PresetFile.h"

#include <algorithm>
#include <cstring>

namespace vhost
{

namespace
{

constexpr size_t kProgramHeaderBytes = 56; // up to the parameters or chunk size
// Eight 4-byte fields make 32 bytes; the other 124 are skipped on reading and written as zeros.
constexpr size_t kBankHeaderBytes = 156;
constexpr size_t kNameBytes = 28;

// Packs four characters with the first in the top byte, the order the file holds them, so a tag
// compares directly with an int32 just read. "CcnK" becomes 0x43636E4B; the bound of 5 counts the
// literal's terminator.
constexpr int32_t tag(const char (&text)[5])
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(text[3])));
}

// Reads big-endian fields and stops at the first that the bytes do not hold.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    size_t offset() const { return at; }
    // Cannot wrap below zero: the reads advance `at` only after checking it.
    size_t left() const { return size - at; }
    bool int32(int32_t& value)
    {
        if (left() < 4) return false;
        const uint8_t* p = data + at;
        value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 |
                                     static_cast<uint32_t>(p[1]) << 16 |
                                     static_cast<uint32_t>(p[2]) << 8 | p[3]);
        at += 4;
        return true;
    }
    // Moves the bit pattern through memcpy, since a numeric conversion would turn 0x3F800000 into
    // about 1.07e9 instead of 1.0.
    bool float32(float& value)
    {
        int32_t bits = 0;
        if (!int32(bits)) return false;
        std::memcpy(&value, &bits, sizeof(value));
        return true;
    }
    // Hands out a pointer into the caller's buffer without copying, good only while that buffer
    // lives.
    bool bytes(size_t count, const uint8_t*& begin)
    {
        if (left() < count) return false;
        begin = data + at;
        at += count;
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

class Writer
{
public:
    void int32(int32_t value)
    {
        const auto v = static_cast<uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    }
    void float32(float value)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        int32(bits);
    }
    void bytes(const uint8_t* data, size_t count) { out.insert(out.end(), data, data + count); }
    void zeros(size_t count) { out.insert(out.end(), count, 0); }
    // Cuts at 27 bytes so that a zero follows the text within the 28: "Lead" gives 4 bytes and 24
    // zeros.
    void name(const std::string& text)
    {
        const size_t used = std::min(text.size(), kNameBytes - 1);
        bytes(reinterpret_cast<const uint8_t*>(text.data()), used);
        zeros(kNameBytes - used);
    }
    // Fills in the byte size field of the record that starts at `start`.
    void closeRecord(size_t start)
    {
        // The 8 bytes of tag and size field are not counted: a program with 3 values takes 56 + 12
        // bytes and stores 60.
        const auto bytes = static_cast<uint32_t>(out.size() - start - 8);
        for (int i = 0; i < 4; ++i)
            out[start + 4 + i] = static_cast<uint8_t>(bytes >> (24 - 8 * i));
    }
    std::vector<uint8_t> out;
};

// Stops at the first zero, or after 27 bytes when there is none, so the name needs no terminator
// in the file.
std::string nameText(const uint8_t* bytes)
{
    size_t length = 0;
    while (length < kNameBytes - 1 && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string truncated(const char* what)
{
    return std::string("truncated file (it ends inside the ") + what + ")";
}

// One record from "CcnK" on; `end` is set past its last byte.
bool readRecord(const uint8_t* data, size_t size, bool inBank, PresetFile& preset, size_t& end,
                std::string& error)
{
    Reader in(data, size);
    int32_t magic = 0, byteSize = 0, kind = 0, version = 0;
    if (!in.int32(magic) || magic != tag("CcnK"))
    {
        error = size < 4 ? "too short to be a program or bank file"
                         : "not a program or bank file (no \"CcnK\" header)";
        return false;
    }
    if (!in.int32(byteSize) || !in.int32(kind)) return error = truncated("header"), false;
    // Twelve bytes were read by now, so size - 8 cannot wrap. Bytes beyond the announced size are
    // accepted, as a bank's entry is followed by its neighbours.
    if (byteSize < 0 || static_cast<uint32_t>(byteSize) > size - 8)
    {
        error = "truncated file (its header announces " + std::to_string(byteSize) + " bytes, " +
                std::to_string(size - 8) + " follow)";
        return false;
    }
    const bool program = kind == tag("FxCk") || kind == tag("FPCh");
    const bool bank = kind == tag("FxBk") || kind == tag("FBCh");
    if (!program && !bank)
        return error = "unknown kind \"" + fourCharText(kind) + "\" in the header", false;
    // Allowing only "FxCk" here also ends the recursion after one level, as a program record holds
    // no records.
    if (inBank && kind != tag("FxCk"))
        return error = "a bank entry is \"" + fourCharText(kind) + "\", not a program", false;
    preset.bank = bank;
    preset.opaque = kind == tag("FPCh") || kind == tag("FBCh");
    if (!in.int32(version) || !in.int32(preset.pluginId) || !in.int32(preset.pluginVersion) ||
        !in.int32(preset.count))
        return error = truncated("header"), false;
    if (preset.count < 0)
        return error = "negative count " + std::to_string(preset.count) + " in the header", false;

    const uint8_t* field = nullptr;
    if (program)
    {
        if (!in.bytes(kNameBytes, field)) return error = truncated("header"), false;
        preset.name = nameText(field);
    }
    else
    {
        int32_t current = -1;
        if (!in.int32(current)) return error = truncated("header"), false;
        // The field is consumed either way to keep the cursor in step, but its value counts only
        // from version 2 on.
        preset.currentProgram = version >= 2 ? current : -1;
        if (!in.bytes(kBankHeaderBytes - 32, field)) return error = truncated("header"), false;
    }

    if (preset.opaque)
    {
        int32_t chunkSize = 0;
        if (!in.int32(chunkSize)) return error = truncated("chunk size"), false;
        if (chunkSize < 0 || static_cast<uint32_t>(chunkSize) > in.left())
        {
            error = "truncated file (the chunk announces " + std::to_string(chunkSize) +
                    " bytes, " + std::to_string(in.left()) + " follow)";
            return false;
        }
        in.bytes(static_cast<size_t>(chunkSize), field);
        preset.chunk.assign(field, field + chunkSize);
    }
    else if (program)
    {
        // Four bytes per value: a count past the file's end is refused before
        // anything is reserved for it.
        if (static_cast<uint64_t>(preset.count) * 4 > in.left())
            return error = truncated("parameter values"), false;
        PresetProgram entry;
        entry.name = preset.name;
        entry.values.resize(static_cast<size_t>(preset.count));
        for (float& value : entry.values)
            in.float32(value);
        preset.programs.push_back(std::move(entry));
    }
    else
    {
        // Each program of a regular bank is a whole program record.
        if (static_cast<uint64_t>(preset.count) * kProgramHeaderBytes > in.left())
            return error = truncated("programs"), false;
        for (int32_t i = 0; i < preset.count; ++i)
        {
            PresetFile entry;
            // Set by the nested call to the bytes it consumed, which moves this cursor to the next
            // record.
            size_t used = 0;
            std::string why;
            if (!readRecord(data + in.offset(), in.left(), true, entry, used, why))
                return error = "program " + std::to_string(i + 1) + " of the bank: " + why, false;
            if (entry.pluginId != preset.pluginId)
                return error = "program " + std::to_string(i + 1) + " of the bank belongs to \"" +
                               fourCharText(entry.pluginId) + "\"",
                       false;
            // front() exists: a nested record is always "FxCk", and that branch pushes exactly one
            // program.
            preset.programs.push_back(std::move(entry.programs.front()));
            in.bytes(used, field);
        }
    }
    end = in.offset();
    return true;
}

// Starts at whatever length the buffer has, so it serves both a lone program file and an entry in
// a bank.
void writeProgram(Writer& out, const PresetFile& preset, const PresetProgram& program)
{
    const size_t start = out.out.size();
    out.int32(tag("CcnK"));
    out.int32(0);
    out.int32(tag("FxCk"));
    out.int32(1);
    out.int32(preset.pluginId);
    out.int32(preset.pluginVersion);
    out.int32(static_cast<int32_t>(program.values.size()));
    out.name(program.name);
    for (float value : program.values)
        out.float32(value);
    out.closeRecord(start);
}

} // namespace

// Unprintable bytes become dots, so an id is fit for a message: 0x41420043 gives "AB.C".
std::string fourCharText(int32_t id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '.';
    }
    return text;
}

// Resets the result first, so nothing of an earlier read remains; after a failure it may be partly
// filled.
bool readPresetFile(const uint8_t* data, size_t size, PresetFile& preset, std::string& error)
{
    preset = PresetFile{};
    size_t end = 0;
    return readRecord(data, size, false, preset, end, error);
}

std::vector<uint8_t> writePresetFile(const PresetFile& preset)
{
    Writer out;
    if (!preset.bank && !preset.opaque)
    {
        // With no program in the list this writes a named program of zero values.
        PresetProgram program;
        if (!preset.programs.empty()) program = preset.programs.front();
        program.name = preset.name;
        writeProgram(out, preset, program);
        return out.out;
    }
    out.int32(tag("CcnK"));
    out.int32(0);
    if (!preset.bank)
    {
        out.int32(tag("FPCh"));
        out.int32(1);
        out.int32(preset.pluginId);
        out.int32(preset.pluginVersion);
        out.int32(preset.count);
        out.name(preset.name);
    }
    else
    {
        out.int32(tag(preset.opaque ? "FBCh" : "FxBk"));
        out.int32(2);
        out.int32(preset.pluginId);
        out.int32(preset.pluginVersion);
        // A regular bank counts the programs actually written, since the reader takes this number
        // of records.
        out.int32(preset.opaque ? preset.count : static_cast<int32_t>(preset.programs.size()));
        // The field has no form for "not given", so -1 is written as program 0.
        out.int32(preset.currentProgram < 0 ? 0 : preset.currentProgram);
        out.zeros(kBankHeaderBytes - 32);
    }
    if (preset.opaque)
    {
        out.int32(static_cast<int32_t>(preset.chunk.size()));
        out.bytes(preset.chunk.data(), preset.chunk.size());
    }
    else
        for (const PresetProgram& program : preset.programs)
            writeProgram(out, preset, program);
    out.closeRecord(0);
    return out.out;
}

} // namespace vhost
