/*
 * Holds a set's parameters as one flat array viewed as rows, and converts column ranges of a row
 * to and from blocks of little-endian words. The constructor binds one declaration record per
 * column to row 0 only; finishDeclaration then copies row 0 into the other rows, so row 0 must be
 * declared first. The single-value accessors go through getParam, which tolerates bad indexes.
 * writeRange, encodedSize and readRange share one layout per parameter type and have to change
 * together. While locked_ is set, resets and block reads leave the values alone.
 */
#include "core/ParaSet_c.h"

#include "services/FilePath_c.h"

#include <algorithm>
#include <cstring>

namespace
{

// Length word of a text: the smallest multiple of 4 above the text length,
// so the text always keeps at least one terminating zero.
int64_t textSlotBytes(size_t length)
{
    // Length 3 gives 4, but length 4 gives 8: an exact multiple gains a whole word of zeros.
    return static_cast<int64_t>(length & ~size_t{3}) + 4;
}

} // namespace

void ParaSet_c::putWord(uint8_t* at, uint32_t w)
{
    // Writing byte by byte fixes the stored order whatever the host's byte order, and lets the
    // target be unaligned.
    at[0] = static_cast<uint8_t>(w);
    at[1] = static_cast<uint8_t>(w >> 8);
    at[2] = static_cast<uint8_t>(w >> 16);
    at[3] = static_cast<uint8_t>(w >> 24);
}

uint32_t ParaSet_c::getWord(const uint8_t* at)
{
    // The casts come before the shifts because a byte of 128 or more shifted by 24 would not fit a
    // signed int.
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

ParaSet_c::ParaSet_c(uint32_t typeCode, int setCount, int paramsPerSet)
    : typeCode_(typeCode), paramsPerSet_(std::max(1, paramsPerSet)),
      setCount_(std::max(1, setCount))
{
    // Both counts were raised to at least 1, so the array is never empty and the clamps below have
    // a valid upper bound.
    values_ = std::make_unique<Parameter_c[]>(static_cast<size_t>(setCount_) * paramsPerSet_);
    buildRows();
    infos_ = std::make_unique<ParaInfo[]>(static_cast<size_t>(paramsPerSet_));
    for (int i = 0; i < paramsPerSet_; ++i)
        values_[static_cast<size_t>(i)].setInfo(&infos_[static_cast<size_t>(i)]);
}

ParaSet_c::~ParaSet_c()
{
    // Runs before the members are destroyed, so the declaration records still exist while the
    // parameters are released.
    if (values_)
        for (size_t k = 0, n = static_cast<size_t>(setCount_) * paramsPerSet_; k < n; ++k)
            values_[k].release();
}

void ParaSet_c::buildRows()
{
    rows_.assign(static_cast<size_t>(setCount_), nullptr);
    // Row s starts at s * paramsPerSet_: with 10 columns, row 2 begins at value 20.
    if (values_)
        for (int s = 0; s < setCount_; ++s)
            rows_[static_cast<size_t>(s)] = &values_[static_cast<size_t>(s) * paramsPerSet_];
    valid_ = paramsPerSet_ > 0 && values_ != nullptr;
}

Parameter_c* ParaSet_c::getRow(int s) const
{
    if (!valid_ || !isValidSet(s)) return nullptr;
    return rows_[static_cast<size_t>(s)];
}

int ParaSet_c::clampIndex(int i) const
{
    return std::clamp(i, 0, paramsPerSet_ - 1);
}
int ParaSet_c::clampSet(int s) const
{
    return std::clamp(s, 0, setCount_ - 1);
}

Parameter_c* ParaSet_c::getParam(int s, int i) const
{
    // Row and column are treated differently: a bad row gives null, while a bad column moves to
    // the nearest one. With 8 columns, column 20 reaches column 7.
    Parameter_c* row = getRow(s);
    return row ? &row[clampIndex(i)] : nullptr;
}

bool ParaSet_c::isBadRange(int first, int last, int step) const
{
    // A step below 1 would never reach `last`.
    return first < 0 || last < first || last >= paramsPerSet_ || step < 1;
}

// ----------------------------------------------------------------------- resets

void ParaSet_c::resetSets(int from, int to)
{
    if (!valid_ || locked_) return;
    // The end is exclusive and becomes at least 1, so resetSets(0, 0) still resets row 0. A start
    // at or past the end moves back to the row before it: from 5 to 2 resets row 1 only. A start
    // past the last row resets nothing, because the end is cut to setCount_.
    to = std::max(to, 1);
    from = std::clamp(from, 0, to - 1);
    to = std::min(std::max(to, from + 1), setCount_);
    for (int s = from; s < to; ++s)
        for (int i = 0; i < paramsPerSet_; ++i)
            rows_[static_cast<size_t>(s)][i].reset();
}

void ParaSet_c::resetParams(int s, int first, int last, int step)
{
    if (!valid_ || locked_ || isBadRange(first, last, step)) return;
    Parameter_c* row = rows_[static_cast<size_t>(clampSet(s))];
    // The 64-bit counter keeps a large step from overflowing when it is added near the end of the
    // int range.
    for (int64_t i = first; i <= last; i += step)
        row[i].reset();
}

void ParaSet_c::finishDeclaration()
{
    if (!valid_) return;
    // Starts at 1 because row 0 is the source. A set with a single row copies nothing but still
    // counts as declared.
    for (int s = 1; s < setCount_; ++s)
        for (int i = 0; i < paramsPerSet_; ++i)
            rows_[static_cast<size_t>(s)][i] =
                rows_[0][i]; // shares the declaration, owns its storage
    declared_ = true;
}

// ------------------------------------------------------------------- forwarding

void ParaSet_c::setNormalized(int s, int i, float x)
{
    // Like the other single-value setters here, this ignores a bad row and does not test locked_
    // itself.
    if (Parameter_c* p = getParam(s, i)) p->setNormalized(x);
}

float ParaSet_c::getNormalized(int s, int i) const
{
    const Parameter_c* p = getParam(s, i);
    return p ? p->getNormalized() : 0.0f;
}

void ParaSet_c::setInt(int s, int i, int v)
{
    if (Parameter_c* p = getParam(s, i)) p->setIntClamped(v);
}

void ParaSet_c::setMax(int s, int i, int v)
{
    if (Parameter_c* p = getParam(s, i)) p->setMax(v);
}

void ParaSet_c::setMin(int s, int i, int v)
{
    if (Parameter_c* p = getParam(s, i)) p->setMin(v);
}

float ParaSet_c::getFloat(int s, int i) const
{
    const Parameter_c* p = getParam(s, i);
    return p ? p->getScaled() : 0.0f;
}

int ParaSet_c::getInt(int s, int i) const
{
    const Parameter_c* p = getParam(s, i);
    return p ? p->getValue() : 0;
}

void ParaSet_c::setBool(int s, int i, bool on)
{
    if (Parameter_c* p = getParam(s, i)) p->setBool(on);
}

bool ParaSet_c::isOn(int s, int i) const
{
    const Parameter_c* p = getParam(s, i);
    return p && p->isOn();
}

float ParaSet_c::calcNormalized(int s, int i) const
{
    const Parameter_c* p = getParam(s, i);
    // Gives the normalized position of the declared default, not of the current value.
    return p ? p->getDefaultNormalized() : 0.0f;
}

int ParaSet_c::indexOfName(int s, int i, const char* text) const
{
    const Parameter_c* p = getParam(s, i);
    return p ? p->indexOfEntryText(text) : 0;
}

float ParaSet_c::getGain(int s, int i) const
{
    const Parameter_c* p = getParam(s, i);
    return p ? p->getGain() : 0.0f;
}

void ParaSet_c::setText(int s, int i, const char* text)
{
    if (Parameter_c* p = getParam(s, i)) p->setText(text);
}

void ParaSet_c::getText(int s, int i, char* buffer) const
{
    if (!buffer) return;
    // Emptied first, so a row that does not exist leaves an empty text rather than old contents.
    buffer[0] = 0;
    if (const Parameter_c* p = getParam(s, i)) p->getText(buffer);
}

void ParaSet_c::setString(int s, int i, const std::string& text)
{
    if (Parameter_c* p = getParam(s, i)) p->setString(text);
}

void ParaSet_c::getString(int s, int i, std::string& out) const
{
    out.clear();
    if (const Parameter_c* p = getParam(s, i)) p->getString(out);
}

void ParaSet_c::setPath(int s, int i, const FilePath_c& path)
{
    if (Parameter_c* p = getParam(s, i)) p->setPath(path);
}

void ParaSet_c::getPath(int s, int i, FilePath_c& out) const
{
    out = FilePath_c();
    if (const Parameter_c* p = getParam(s, i)) p->getPath(out);
}

float ParaSet_c::getStepSize(int i, int direction) const
{
    // Asks row 0 only, so a range changed privately in another row does not show in the result.
    const Parameter_c* p = getParam(0, i);
    return p ? p->getStepSize(direction) : 0.0f;
}

void ParaSet_c::getUnit(int s, int i, char* buffer) const
{
    // The buffer needs room for kNameChars + 1 characters. Unlike getText, a bad row leaves it
    // untouched, so the caller has to initialise it.
    if (const Parameter_c* p = getParam(s, i)) p->getUnit(buffer, kNameChars + 1);
}

void ParaSet_c::getName(int s, int i, char* buffer) const
{
    if (const Parameter_c* p = getParam(s, i)) p->getName(buffer, kNameChars + 1);
}

void ParaSet_c::formatValue(int s, int i, float x, std::string& out) const
{
    out.clear();
    if (const Parameter_c* p = getParam(s, i)) p->formatNormalized(x, out);
}

void ParaSet_c::formatCurrent(int s, int i, std::string& out) const
{
    out.clear();
    if (const Parameter_c* p = getParam(s, i)) p->formatCurrent(out);
}

// -------------------------------------------------------------- block writing

int64_t ParaSet_c::encodedSize(const Parameter_c& p) const
{
    // Must give exactly the bytes writeRange produces for the parameter. Three characters take 4 +
    // 4 = 8 bytes as a text but 4 + 12 = 16 as a string object, which spends a word on each
    // character.
    switch (p.getType())
    {
    case ParaInfo::kText:
    case ParaInfo::kEnum:
        return 4 + textSlotBytes(std::strlen(p.storedText()));
    case ParaInfo::kStringObject:
        return 4 + 4 * static_cast<int64_t>(p.stringObject().size());
    case ParaInfo::kFloatArray:
        return 4 + 4 * static_cast<int64_t>(std::max(0, p.getWidth()));
    case ParaInfo::kNone:
        return 0;
    default:
        return 4;
    }
}

int64_t ParaSet_c::sizeOfRange(int s, int first, int last, int step) const
{
    if (!valid_ || isBadRange(first, last, step)) return 0;
    const Parameter_c* row = rows_[static_cast<size_t>(clampSet(s))];
    // The header is counted even if the range holds nothing but kNone columns; 0 is returned only
    // for a range or set that cannot be written.
    int64_t size = kHeaderBytes;
    for (int64_t i = first; i <= last; i += step)
        size += encodedSize(row[i]);
    return size;
}

int64_t ParaSet_c::writeStringObject(uint8_t* words, const Parameter_c& p) const
{
    const std::string& text = p.stringObject();
    // Adding the mark to the length lets readStringObject tell this form from the older text slot,
    // whose first word is below the mark.
    putWord(words, static_cast<uint32_t>(kStringObjectMark + static_cast<int64_t>(text.size())));
    // Characters are sign-extended to a word: byte 0xE9 is stored as 0xFFFFFFE9. The reader uses
    // only the low byte.
    for (size_t k = 0; k < text.size(); ++k)
        putWord(words + 4 * (k + 1), static_cast<uint32_t>(static_cast<int32_t>(
                                         static_cast<int8_t>(static_cast<uint8_t>(text[k])))));
    // Counted in words, including the length word; writeRange multiplies by 4 to get bytes.
    return static_cast<int64_t>(text.size()) + 1;
}

int64_t ParaSet_c::writeRange(uint8_t* block, int s, int first, int last, int step) const
{
    if (!block || !valid_ || isBadRange(first, last, step)) return 0;
    const Parameter_c* row = rows_[static_cast<size_t>(clampSet(s))];
    putWord(block, typeCode_);
    // A negative order is stored as 0, which leaves negative order words free to mark a scrambled
    // header.
    putWord(block + 8, static_cast<uint32_t>(std::max(0, order_)));
    uint8_t* at = block + kHeaderBytes;
    for (int64_t i = first; i <= last; i += step)
    {
        const Parameter_c& p = row[i];
        switch (p.getType())
        {
        case ParaInfo::kText:
        case ParaInfo::kEnum:
        {
            const char* text = p.storedText();
            const size_t length = std::strlen(text);
            const int64_t slot = textSlotBytes(length);
            // The slot counts the text and its zero padding but not this length word.
            putWord(at, static_cast<uint32_t>(slot));
            // Zeroing the whole slot first supplies the terminator and keeps leftover buffer bytes
            // out of the block.
            std::memset(at + 4, 0, static_cast<size_t>(slot));
            std::memcpy(at + 4, text, length);
            at += 4 + slot;
            break;
        }
        case ParaInfo::kStringObject:
            at += 4 * writeStringObject(at, p);
            break;
        case ParaInfo::kFloatArray:
        {
            const int count = std::max(0, p.getWidth());
            putWord(at, static_cast<uint32_t>(count));
            at += 4;
            for (int k = 0; k < count; ++k, at += 4)
            {
                const float x = p.getArrayValue(k);
                uint32_t bits;
                // Copies the bit pattern unchanged, so the value is not converted to an integer.
                std::memcpy(&bits, &x, sizeof bits);
                putWord(at, bits);
            }
            break;
        }
        case ParaInfo::kNone:
            break;
        default:
            putWord(at, static_cast<uint32_t>(p.getValue()));
            at += 4;
            break;
        }
    }
    const int64_t size = at - block;
    // Filled in last, since the size is known only after the final parameter. It includes the
    // header.
    putWord(block + 4, static_cast<uint32_t>(size));
    return size;
}

// -------------------------------------------------------------- block reading

int64_t ParaSet_c::readStringObject(const uint8_t* words, int64_t availableWords, Parameter_c& p)
{
    // The result is the number of words consumed, or -1 when the data does not fit what is left;
    // readRange then stops.
    if (availableWords < 1) return -1;
    const int32_t w = static_cast<int32_t>(getWord(words));
    if (w < 0) return -1;
    if (w < kStringObjectMark)
    {
        // Older form: a text slot of w bytes.
        const int64_t consumed = w / 4 + 1;
        if (consumed > availableWords) return -1;
        // Needed when w is not a multiple of 4: with w = 6 and two words available, only 4 text
        // bytes remain, so the scan must stop there and not after 6.
        const size_t within =
            std::min<size_t>(static_cast<size_t>(w), static_cast<size_t>(4 * (availableWords - 1)));
        const char* text = reinterpret_cast<const char*>(words + 4);
        p.setString(std::string(text, strnlen(text, within)));
        return consumed;
    }
    const int64_t count = static_cast<int64_t>(w) - kStringObjectMark;
    // Checked before the string is allocated, so a false length cannot request more characters
    // than the block has words.
    if (count + 1 > availableWords) return -1;
    std::string text(static_cast<size_t>(count), '\0');
    // The low byte comes first in a little-endian word, so every fourth byte is a character.
    for (int64_t k = 0; k < count; ++k)
        text[static_cast<size_t>(k)] = static_cast<char>(words[4 * (k + 1)]);
    p.setString(text);
    return count + 1;
}

int64_t ParaSet_c::readRange(const uint8_t* block, int64_t size, int s, int first, int last,
                             int step)
{
    if (!block || !valid_ || isBadRange(first, last, step)) return 0;
    // A locked set reports the block as consumed, so the caller sees the same result as after a
    // read.
    if (locked_) return size;
    Parameter_c* row = rows_[static_cast<size_t>(clampSet(s))];
    // The length comes from the argument, not from the header's size word, and an incomplete last
    // word is dropped.
    const int64_t words = std::max<int64_t>(0, size) / 4;
    int64_t p = kHeaderBytes / 4;
    int64_t i = first;
    // Position p counts words and i counts columns. If the block ends early, the columns not
    // reached keep their present values, as the reset below happens only once a column's turn
    // comes.
    while (p < words)
    {
        Parameter_c& param = row[i];
        param.reset();
        const uint8_t* at = block + 4 * p;
        switch (param.getType())
        {
        case ParaInfo::kText:
        case ParaInfo::kEnum:
        {
            const int32_t slot = static_cast<int32_t>(getWord(at));
            // textSlotBytes never yields less than 4, so a smaller slot is malformed. Without a
            // usable length the start of the next parameter is unknown, hence the end of the whole
            // read.
            if (slot < 4 || p + 1 + slot / 4 > words) return size; // the parameter keeps its reset
            const char* text = reinterpret_cast<const char*>(at + 4);
            // A slot of 6 passes the check above with one data word left, yet only 4 bytes may be
            // scanned.
            const size_t within = std::min<size_t>(static_cast<size_t>(slot),
                                                   static_cast<size_t>(4 * (words - p - 1)));
            const std::string value(text, strnlen(text, within));
            // Enumerations are stored by entry text, so the text has to be looked up again to find
            // the value.
            if (param.getType() == ParaInfo::kText)
                param.setText(value.c_str());
            else
                param.setEntryByText(value.c_str());
            p += 1 + slot / 4;
            break;
        }
        case ParaInfo::kStringObject:
        {
            const int64_t consumed = readStringObject(at, words - p, param);
            if (consumed < 0) return size;
            p += consumed;
            break;
        }
        case ParaInfo::kFloatArray:
        {
            const int32_t count = static_cast<int32_t>(getWord(at));
            // The widening keeps a huge count from overflowing the sum and slipping past the
            // check.
            if (count < 0 || p + 1 + static_cast<int64_t>(count) > words) return size;
            for (int32_t k = 0; k < count; ++k)
            {
                const uint32_t bits = getWord(at + 4 * (static_cast<int64_t>(k) + 1));
                float x;
                std::memcpy(&x, &bits, sizeof x);
                param.setArrayValue(k, x); // an index past the array lands on its last element
            }
            // Advances by the stored count, even if the array is now shorter, so that the next
            // parameter is read from its own first word.
            p += 1 + static_cast<int64_t>(count);
            break;
        }
        // Nothing was written for this type, so p stays and the next column reads the same word.
        case ParaInfo::kNone:
            break;
        default:
            // The cast restores negative values, and clamping covers a value stored under a wider
            // range.
            param.setIntClamped(static_cast<int32_t>(getWord(at)));
            p += 1;
            break;
        }
        i += step;
        // Testing after the step is enough: isBadRange has already ensured that first is not
        // beyond last.
        if (i > last) break;
    }
    return size;
}
