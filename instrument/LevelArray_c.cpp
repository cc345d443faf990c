// Level arrays: the byte codes, the range edits and the coarse amplitude table.
//
// Level code: c = trunc(dB x 500 + 0.25); high = c / 250 + 195 (194 for c < 0),
// low = the remainder + 1 (+ 251 for c < 0), each clamped to 1..255 on its own.
// Decoded level = (low + 250 high - 48751) x 0.002 dB. Because of the truncation
// a negative level on the grid comes back one code nearer 0 dB.
#include "instrument/LevelArray_c.h"

#include "instrument/EditPattern_c.h"
#include "services/SafeDivide.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// 256 gains, one per high byte: 0.5 dB a step, 1.0 at 195 (0 dB), 31.62 at 255,
// and 0 for the bytes 0 and 1 so that the floor is silent.
const std::array<float, 256>& amplitudeTable()
{
    static const std::array<float, 256> table = []
    {
        std::array<float, 256> t{};
        for (int h = 2; h < 256; ++h)
            t[h] = static_cast<float>(std::pow(10.0, 1.5) * std::pow(0.9438743126817, 255 - h));
        return t;
    }();
    return table;
}

// The lower bound keeps zero out of the stored bytes, because zero marks the end. The upper bound
// stops the cast from wrapping, which would turn 256 into 0.
uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 1, 255));
}

} // namespace

LevelArray_c::LevelArray_c(int count, bool withValues) : withValues_(withValues)
{
    const int bytesPerEntry = withValues ? 3 : 2;
    // At most 512 entries fit without second values and 341 with them. A count below 1 becomes 1,
    // which clampIndex relies on for a valid range.
    count_ = std::clamp(count, 1, kMaxBytes / bytesPerEntry);
    length_ = std::clamp(count_ * bytesPerEntry, 2, kMaxBytes);
    sourceLast_ = length_ - 1;
    amplitudeTable();
    clear();
}

LevelArray_c::LevelArray_c(const LevelArray_c& other) = default;
LevelArray_c& LevelArray_c::operator=(const LevelArray_c& other) = default;

void LevelArray_c::clear()
{
    // Byte 1 is the lowest code: the pair 1, 1 decodes as (1 + 250 - 48751) x 0.002 = -97 dB, and
    // a value byte of 1 as 0.
    std::memset(buffer_.data(), 1, static_cast<size_t>(length_));
    buffer_[length_] = 0;
}

// An index outside the array moves to the first or last entry instead of failing, so a write with
// a wrong index changes an end entry.
int LevelArray_c::clampIndex(int i) const
{
    return std::clamp(i, 0, count_ - 1);
}

// For -1 dB, c = trunc(-499.75) = -499 and q = -1, so the bytes are 193 and 2, which decode to
// -0.998 dB. For 6 dB, c = 3000 gives 207 and 1.
void LevelArray_c::encodeLevel(float db, uint8_t& high, uint8_t& low)
{
    // The clamp keeps the number within int range, outside which the cast is undefined.
    const int c = static_cast<int>(std::clamp(static_cast<double>(db) * 500.0 + 0.25, -1e9, 1e9));
    const int q = c / 250;
    if (c >= 0)
    {
        high = clampByte(q + 195);
        low = clampByte(c - 250 * q + 1);
    }
    else
    {
        high = clampByte(q + 194);
        // low reaches 251 when c is a multiple of 250: c = -250 gives 193, 251, the same level as
        // 194, 1 but with a lower high byte and so a lower coarse gain.
        low = clampByte(c - 250 * q + 251);
    }
}

float LevelArray_c::decodeLevel(uint8_t high, uint8_t low)
{
    const int h = std::max<int>(high, 1);
    const int l = std::max<int>(low, 1);
    return static_cast<float>((l + 250 * h - 48751) * 0.002);
}

uint8_t LevelArray_c::encodeValue(float x)
{
    // 0.5 gives 125 + 1 = 126 and decodes to 0.5 again; 1.0 would give 251, is cut to 250 and
    // reads back as 0.996.
    const double scaled = std::clamp(static_cast<double>(x) * 250.0 + 0.25, -1e9, 1e9);
    return static_cast<uint8_t>(std::clamp(static_cast<int>(scaled) + 1, 1, 250));
}

float LevelArray_c::decodeValue(uint8_t b)
{
    if (b == 0) return 0.0f;
    return static_cast<float>((std::min<int>(b, 250) - 1) * 0.004);
}

float LevelArray_c::amplitudeOfHighByte(uint8_t high)
{
    return amplitudeTable()[std::max<int>(high, 1)];
}

void LevelArray_c::setLevel(int i, float db)
{
    const int e = clampIndex(i);
    encodeLevel(db, buffer_[2 * e], buffer_[2 * e + 1]);
}

float LevelArray_c::getLevel(int i) const
{
    const int e = clampIndex(i);
    return decodeLevel(buffer_[2 * e], buffer_[2 * e + 1]);
}

float LevelArray_c::addLevel(int i, float deltaDb)
{
    // The result is the sum before encoding, so it can differ slightly from what getLevel returns
    // afterwards.
    const float db = getLevel(i) + deltaDb;
    setLevel(i, db);
    return db;
}

float LevelArray_c::setAmplitude(int i, float linear)
{
    // The 1e-7 floor avoids the logarithm of zero: silence returns about -140 dB, while the stored
    // codes stop near -97 dB. The sign of the input is dropped.
    const float db = 20.0f * std::log10(std::max(std::fabs(linear), 1e-7f));
    setLevel(i, db);
    return db;
}

float LevelArray_c::getAmplitude(int i) const
{
    return amplitudeOfHighByte(buffer_[2 * clampIndex(i)]);
}

bool LevelArray_c::setValue(int i, float x)
{
    if (!withValues_) return false;
    buffer_[2 * count_ + clampIndex(i)] = encodeValue(x);
    return true;
}

void LevelArray_c::resetValue(int i)
{
    if (withValues_) buffer_[2 * count_ + clampIndex(i)] = 1;
}

float LevelArray_c::getValue(int i) const
{
    if (!withValues_) return -1.0f;
    return decodeValue(buffer_[2 * count_ + clampIndex(i)]);
}

void LevelArray_c::setViewStart(int i)
{
    viewStart_ = clampIndex(i);
}

void LevelArray_c::setViewLevelNorm(int k, float x)
{
    // The limit is one past the last entry, and setLevel's own clamp brings it back. x = 0.5 gives
    // -42 dB.
    setLevel(viewStart_ + std::min(k, count_ - viewStart_), x * 108.0f - 96.0f);
}

float LevelArray_c::getViewLevelNorm(int k) const
{
    const float level = getLevel(viewStart_ + std::min(k, count_ - viewStart_));
    return std::clamp((level + 96.0f) * 0.009259259f, 0.0f, 1.0f);
}

void LevelArray_c::setViewValue(int k, float x)
{
    setValue(viewStart_ + std::min(k, count_ - viewStart_ - 1), x);
}

float LevelArray_c::getViewValue(int k) const
{
    return getValue(viewStart_ + std::min(k, count_ - viewStart_ - 1));
}

int LevelArray_c::setSourceRange(int first, int last)
{
    sourceLast_ = std::clamp(last, 0, length_ - 1);
    // first is limited by the already clamped last, so a reversed range shrinks to the single
    // position last.
    sourceFirst_ = std::clamp(first, 0, sourceLast_);
    return length_ - 1;
}

void LevelArray_c::assign(const LevelArray_c& other)
{
    // A one-entry source is ignored. Otherwise the whole object is taken over, including count,
    // layout, view start and source range.
    if (other.count_ > 1) *this = other;
}

void LevelArray_c::copyLevelFrom(const LevelArray_c& source, int from, int to)
{
    const int f = source.clampIndex(from);
    const int t = clampIndex(to);
    buffer_[2 * t] = source.buffer_[2 * f];
    buffer_[2 * t + 1] = source.buffer_[2 * f + 1];
}

void LevelArray_c::copyEntryFrom(const LevelArray_c& source, int from, int to)
{
    copyLevelFrom(source, from, to);
    // Each side uses its own count for the offset, since the values begin after that array's
    // levels. If either array has no values, the target's value stays.
    if (withValues_ && source.withValues_)
        buffer_[2 * count_ + clampIndex(to)] =
            source.buffer_[2 * source.count_ + source.clampIndex(from)];
}

bool LevelArray_c::isValid() const
{
    return buffer_[length_] == 0 &&
           std::memchr(buffer_.data(), 0, static_cast<size_t>(length_)) == nullptr;
}

bool LevelArray_c::setFromString(std::string_view bytes)
{
    // Only the length is checked here; a zero among the bytes is stored and then shows up in
    // isValid.
    if (bytes.size() != static_cast<size_t>(length_)) return false;
    std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    buffer_[length_] = 0;
    return true;
}

std::string_view LevelArray_c::bytes() const
{
    // The view points into this object's buffer, so it follows later edits and must not outlive
    // the object; toString makes a copy.
    return {reinterpret_cast<const char*>(buffer_.data()), static_cast<size_t>(length_)};
}

std::string LevelArray_c::toString() const
{
    return std::string(bytes());
}

bool LevelArray_c::rangeValid(int first, int last) const
{
    return first >= 0 && last >= first && last < count_;
}

void LevelArray_c::normalize()
{
    float loudest = getLevel(0);
    for (int i = 1; i < count_; ++i)
        loudest = std::max(loudest, getLevel(i));
    for (int i = 0; i < count_; ++i)
        setLevel(i, getLevel(i) - loudest);
}

void LevelArray_c::normalizeSelected(int first, int last, const EditPattern_c& pattern)
{
    if (!rangeValid(first, last)) return;
    bool any = false;
    float loudest = 0.0f;
    for (int i = first; i <= last; ++i)
        if (pattern.isSelected(i - 1))
        {
            // The first selected level seeds the maximum. Starting from 0 dB instead would leave a
            // selection of negative levels unchanged.
            loudest = any ? std::max(loudest, getLevel(i)) : getLevel(i);
            any = true;
        }
    if (!any) return;
    for (int i = first; i <= last; ++i)
        if (pattern.isSelected(i - 1)) setLevel(i, getLevel(i) - loudest);
}

void LevelArray_c::resampleTo(int first, int last, LevelArray_c& target,
                              const EditPattern_c& pattern) const
{
    last = std::clamp(last, 0, length_ - 1);
    first = std::clamp(first, 0, last);
    const float step = safeDivide(static_cast<float>(sourceLast_ - sourceFirst_),
                                  static_cast<float>(last - first));
    float p = static_cast<float>(sourceFirst_);
    // p advances in the loop header so that entries skipped as unselected still use up their share
    // of the source range.
    for (int i = first; i <= last; ++i, p += step)
    {
        if (!pattern.isSelected(i - 1)) continue;
        const int j = static_cast<int>(p);
        const float f = p - static_cast<float>(j);
        // The blend is linear in dB. With a step of 0.5 from source 0, the fourth entry has p =
        // 1.5 and takes the mean of entries 1 and 2.
        target.setLevel(i, getLevel(j + 1) * f + getLevel(j) * (1.0f - f));
        if (withValues_) target.setValue(i, getValue(j + 1) * f + getValue(j) * (1.0f - f));
    }
}

bool LevelArray_c::reloadFrom(const std::string& text)
{
    setFromString(text);
    return isValid();
}

void LevelArray_c::flipRange(bool topBottom, int first, int last, std::string& text)
{
    // The range is tested first, so a bad one leaves both the array and the text untouched.
    if (!rangeValid(first, last) || !reloadFrom(text)) return;
    if (topBottom)
    {
        EditPattern_c all;
        normalizeSelected(first, last, all);
        // Mirrors around -48 dB: 0 becomes -96 and -96 becomes 0. Second values stay in place
        // here.
        for (int i = first; i <= last; ++i)
            setLevel(i, -getLevel(i) - 96.0f);
    }
    else
    {
        // Swapping the raw bytes avoids the shift that re-encoding causes, and each second value
        // moves with its level.
        for (int a = first, b = last; a < b; ++a, --b)
        {
            std::swap(buffer_[2 * a], buffer_[2 * b]);
            std::swap(buffer_[2 * a + 1], buffer_[2 * b + 1]);
            if (withValues_) std::swap(buffer_[2 * count_ + a], buffer_[2 * count_ + b]);
        }
    }
    text = toString();
}

void LevelArray_c::smoothRange(int first, int last, std::string& text)
{
    if (!rangeValid(first, last) || !reloadFrom(text)) return;
    // Results go into a copy so that each sum reads neighbours that are not yet smoothed.
    LevelArray_c smoothed(*this);
    // Neighbours beyond the range repeat its end entry, so levels outside it have no influence.
    auto level = [&](int i) { return getLevel(std::clamp(i, first, last)); };
    for (int i = first; i <= last; ++i)
    {
        const float sum = 0.25f * level(i - 2) + 0.5f * level(i - 1) + level(i) +
                          0.5f * level(i + 1) + 0.25f * level(i + 2);
        // The weights add up to 2.5, hence the 0.4. A 0 dB entry among -10 dB neighbours becomes
        // -15 x 0.4 = -6 dB.
        smoothed.setLevel(i, sum * 0.4f);
    }
    text = smoothed.toString();
    *this = smoothed;
}

void LevelArray_c::storeToParam(Parameter_c& parameter) const
{
    parameter.setString(toString());
}

bool LevelArray_c::loadFromParam(const Parameter_c& parameter)
{
    std::string text;
    parameter.getString(text);
    return setFromString(text);
}

void LevelArray_c::flipRange(bool topBottom, int first, int last, Parameter_c& parameter)
{
    std::string text;
    parameter.getString(text);
    const std::string before = text;
    flipRange(topBottom, first, last, text);
    // The parameter is written only when the edit changed the text.
    if (text != before) parameter.setString(text);
}

void LevelArray_c::smoothRange(int first, int last, Parameter_c& parameter)
{
    std::string text;
    parameter.getString(text);
    const std::string before = text;
    smoothRange(first, last, text);
    if (text != before) parameter.setString(text);
}
