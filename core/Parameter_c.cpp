/*
 * Keeps one parameter's raw integer value together with the forms derived from it, plus its text,
 * float array or string object. A declaration has to come first, through a define method or
 * setInfo; until then the value setters return without effect. Normalized input passes through
 * calcValueFromNormalized and setIntClamped to setValue, the one place where position, scaled
 * value, gain and cell text are recomputed, so they stay in step with the integer. The declaration
 * may be shared by several parameters; setMax, setMin, setDefault and setNames first take a
 * private copy through privateInfo, and release goes back to the shared one. The display methods
 * turn raw integers into text by kind of parameter.
 */
#include "core/Parameter_c.h"

#include "platform/os/NumberText.h"
#include "platform/os/Utf16.h"
#include "services/FilePath_c.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr const char* kErrorText = "Error!";
// Cells are packed without separators and padded to a fixed width, 3 here and 4 in the ratio
// table, so entry n starts at character n * width.
constexpr const char* kOnOffNames = "OffOn ";
constexpr const char* kRatioNames = "  1   2   4   8   16  32  64 128 256 5121024";
constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
constexpr double kGainPerStep = 1.0233738; // one raw decibel step is a fifth of a decibel

// Near zero the exponential mapping would divide by almost nothing (0/0 at c = 0), so small curve
// values count as linear in both directions.
bool isCurved(float c)
{
    return c > 0.01f || c < -0.01f;
}

// Position 0..1 of `lin` through the response curve; linear positions are not clamped.
float curvePosition(float c, double lin)
{
    if (!isCurved(c)) return static_cast<float>(lin);
    // Inverse of the exponential in calcValueFromNormalized: solving lin = (e^(c*x) - 1) / (e^c -
    // 1) for x gives this logarithm. Change both together, or a value no longer survives the round
    // trip.
    const double y = std::log(std::exp(static_cast<double>(c)) * lin - lin + 1.0) / c;
    return static_cast<float>(std::clamp(y, 0.0, 1.0));
}

float normalizedOf(const ParaInfo& info, int64_t v)
{
    // Widened to 64 bits because maximum - minimum can exceed the int range. An empty range yields
    // position 0 instead of a division by zero.
    const int64_t range = static_cast<int64_t>(info.maximum) - info.minimum;
    const double lin =
        range >= 1 ? static_cast<double>(v - info.minimum) / static_cast<double>(range) : 0.0;
    return curvePosition(info.curve, lin);
}

// 1.0233738^v by repeated squaring; the reciprocal for negative v.
float decibelGain(int v)
{
    // Negating as unsigned keeps the most negative int well defined. For v = 30 the loop yields
    // 1.0233738^30, about 2.0, so 6 dB doubles the gain; v = -30 gives about 0.5.
    uint32_t n = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    double base = kGainPerStep;
    double result = 1.0;
    while (n != 0)
    {
        if (n & 1u) result *= base;
        base *= base;
        n >>= 1;
    }
    return static_cast<float>(v < 0 ? 1.0 / result : result);
}

// Entry whose cell starts where `text` first occurs in `names`, when that
// occurrence sits on a cell boundary.
bool findCell(const char* names, const char* text, int width, int min, int& entry)
{
    if (!names || width <= 0) return false;
    // Only the first occurrence counts: if it starts inside a cell the search fails, even when a
    // later cell would match. In "OffOn " with width 3, "On" sits at offset 3 and gives min + 1,
    // while "ff" at offset 1 is rejected. A leading part of a cell also matches, and entry stays
    // untouched on failure.
    const char* at = std::strstr(names, text);
    if (!at) return false;
    const std::ptrdiff_t offset = at - names;
    if (offset % width != 0) return false;
    entry = static_cast<int>(offset / width) + min;
    return true;
}

// Cuts the text to size - 1 bytes and always terminates a usable buffer; text itself must not be
// null.
void copyBounded(char* buffer, int size, const char* text)
{
    if (!buffer || size <= 0) return;
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

template <typename... Args> void printTo(std::string& out, const char* format, Args... args)
{
    char buffer[64];
    os::formatTo(buffer, sizeof buffer, format, args...);
    out = buffer;
}

} // namespace

Parameter_c::Parameter_c(const Parameter_c& other)
{
    *this = other;
}

// A private declaration is cloned so that each parameter frees its own; a shared one is only
// pointed to, and must outlive both parameters.
Parameter_c& Parameter_c::operator=(const Parameter_c& other)
{
    if (this == &other) return *this;
    const CountedWrite counted;
    scaled_ = other.scaled_;
    normalized_ = other.normalized_;
    gain_ = other.gain_;
    value_ = other.value_;
    if (other.ownInfo_ && other.info_ == other.ownInfo_.get())
    {
        ownInfo_ = std::make_unique<ParaInfo>(*other.ownInfo_);
        info_ = ownInfo_.get();
    }
    else
    {
        ownInfo_.reset();
        info_ = other.info_;
    }
    hasCellText_ = other.hasCellText_;
    std::memcpy(cellText_, other.cellText_, sizeof cellText_);
    text_ = other.text_;
    floats_ = other.floats_;
    hasStringObject_ = other.hasStringObject_;
    stringObject_ = other.stringObject_;
    return *this;
}

// Swapping with empty temporaries gives the memory back, which clear() need not do. The info
// pointer has to leave the private copy before that copy is freed. If the private declaration had
// no source, the parameter ends up undeclared.
void Parameter_c::release()
{
    hasCellText_ = false;
    std::memset(cellText_, 0, sizeof cellText_);
    std::string().swap(text_);
    std::vector<float>().swap(floats_);
    hasStringObject_ = false;
    std::string().swap(stringObject_);
    if (ownInfo_ && info_ == ownInfo_.get()) info_ = const_cast<ParaInfo*>(ownInfo_->source);
    ownInfo_.reset();
}

// Ownership of info stays with the caller, and it must not be the private copy, which is freed
// here. The derived values still reflect the former declaration until the next setValue.
void Parameter_c::setInfo(ParaInfo* info)
{
    const CountedWrite counted;
    info_ = info;
    ownInfo_.reset();
}

// ---------------------------------------------------------------- declarations

ParaInfo* Parameter_c::beginDeclaration(int type, const char* name)
{
    if (!info_)
    {
        ownInfo_ = std::make_unique<ParaInfo>();
        info_ = ownInfo_.get();
    }
    // An existing declaration is rewritten in place, so parameters sharing it see the new one. The
    // source link is carried across the wipe because release and privateInfo depend on it to tell
    // a private copy from a shared declaration.
    const ParaInfo* source = info_->source;
    *info_ = ParaInfo{};
    info_->source = source;
    info_->type = type;
    info_->name = name;
    return info_;
}

// Two decimals give width 2, powerOfTen 100 and step 0.01, so raw 150 scales to 1.50. The width
// field has other meanings elsewhere: cell width for enumerations, element count for float arrays.
static void setDecimals(ParaInfo& info, int decimals)
{
    decimals = std::clamp(decimals, 0, Parameter_c::kMaxDecimals);
    info.width = static_cast<int16_t>(decimals);
    int32_t p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    info.powerOfTen = p;
    info.step = 1.0f / static_cast<float>(p);
}

static void setRange(ParaInfo& info, int min, int max, int defaultValue)
{
    info.minimum = min;
    info.maximum = max;
    // The upper bound is never below min, since std::clamp is undefined for reversed bounds.
    info.defaultValue = std::clamp(defaultValue, min, std::max(min, max));
}

void Parameter_c::defineNumeric(const char* name, const char* unit, float curve, int min, int max,
                                int decimals, int defaultValue)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kNumeric, name);
    d->unit = unit;
    d->curve = curve;
    setRange(*d, min, max, defaultValue);
    setDecimals(*d, decimals);
    // The value comes last because setValue reads the range, curve and step filled in above.
    setValue(d->defaultValue);
}

// The name table is kept by pointer, so it must outlive the declaration, and it needs (max - min +
// 1) * cellWidth characters because later cell reads do not check its length. A null table or too
// wide a cell leaves the parameter as it was.
void Parameter_c::defineEnum(const char* name, const char* unit, int min, int max, int cellWidth,
                             int defaultValue, const char* names, const char* const* altNames)
{
    if (!names || cellWidth > kMaxCellWidth) return;
    ParaInfo* d = beginDeclaration(ParaInfo::kEnum, name);
    d->unit = unit;
    setRange(*d, min, max, defaultValue);
    d->width = static_cast<int16_t>(cellWidth);
    d->names = names;
    d->altNames = altNames;
    // Has to be set before setValue, which otherwise skips copying the default entry's text.
    hasCellText_ = true;
    std::memset(cellText_, 0, sizeof cellText_);
    setValue(d->defaultValue);
}

void Parameter_c::defineInteger(const char* name, int min, int max, int defaultValue)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kInteger, name);
    setRange(*d, min, max, defaultValue);
    setDecimals(*d, 0);
    setValue(d->defaultValue);
}

// With two decimals the raw value counts hundredths of a semitone, so 6150 is note 61 plus 50
// cents.
void Parameter_c::defineNote(const char* name, int min, int max, int decimals, int defaultValue)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kNote, name);
    setRange(*d, min, max, defaultValue);
    setDecimals(*d, decimals);
    d->setFlag(ParaInfo::kNoteNames, true);
    setValue(d->defaultValue);
}

void Parameter_c::defineDecibel(const char* name, int lowestDb, int highestDb, int defaultValue,
                                bool minusInfinity)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kDecibel, name);
    d->unit = "dB";
    // Limits arrive in decibels but are stored in fifths, while defaultValue is already in fifths.
    // With minusInfinity one extra step is added below the lowest level: -60 dB becomes -300, and
    // -301 stands for silence.
    setRange(*d, lowestDb * 5 - (minusInfinity ? 1 : 0), highestDb * 5, defaultValue);
    setDecimals(*d, 0);
    d->setFlag(ParaInfo::kMinIsMinusInfinity, minusInfinity);
    d->setFlag(ParaInfo::kMaxIsInfinite, false);
    setValue(d->defaultValue);
}

void Parameter_c::defineOnOff(const char* name, int defaultValue)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kOnOff, name);
    setRange(*d, 0, 1, defaultValue);
    d->width = 3;
    d->names = kOnOffNames;
    setValue(d->defaultValue);
}

void Parameter_c::defineText(const char* name, bool fileNameOnly, bool noExtension,
                             const char* defaultText)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kText, name);
    d->setFlag(ParaInfo::kFileNameOnly, fileNameOnly);
    d->setFlag(ParaInfo::kNoExtension, noExtension);
    // The names field holds the default text here, which reset assigns again, so the pointer has
    // to stay valid as long as the declaration.
    d->names = defaultText;
    setValue(0);
    if (defaultText) assignText(defaultText);
}

void Parameter_c::defineFloatArray(const char* name, int count)
{
    count = std::clamp(count, 0, 32767); // the element count lives in a 16-bit field
    ParaInfo* d = beginDeclaration(ParaInfo::kFloatArray, name);
    d->width = static_cast<int16_t>(count);
    floats_.assign(static_cast<size_t>(count), 0.0f);
    setValue(0);
}

// Raw -100..100 with two decimals scales to -1..1, with 0 at position 0.5.
void Parameter_c::defineBipolar(const char* name, int defaultValue)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kBalance, name);
    setRange(*d, -100, 100, defaultValue);
    setDecimals(*d, 2);
    setValue(0); // centre until the first reset applies the default
}

void Parameter_c::defineStringObject(const char* name, bool fileNameOnly, bool noExtension)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kStringObject, name);
    d->setFlag(ParaInfo::kFileNameOnly, fileNameOnly);
    d->setFlag(ParaInfo::kNoExtension, noExtension);
    setValue(0);
}

void Parameter_c::defineNone(const char* name, int min, int max, int defaultValue)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kNone, name);
    setRange(*d, min, max, defaultValue);
    setValue(d->defaultValue);
}

// Entry n selects the ratio 2^n: 0 is "1", 3 is "8", 10 is "1024". No cell text is kept, so
// getText yields an empty string and the label comes from formatValue.
void Parameter_c::defineRatio(const char* name, int defaultValue)
{
    ParaInfo* d = beginDeclaration(ParaInfo::kEnum, name);
    d->unit = ":1";
    setRange(*d, 0, 10, defaultValue);
    d->width = 4;
    d->names = kRatioNames;
    hasCellText_ = false;
    setValue(d->defaultValue);
}

// Changes the declaration in place, without a private copy, so parameters sharing it are affected
// too. The same holds for the two setters below.
void Parameter_c::setMaxIsInfinite(bool on)
{
    if (info_) info_->setFlag(ParaInfo::kMaxIsInfinite, on);
}

void Parameter_c::setMinIsMinusInfinity(bool on)
{
    if (info_) info_->setFlag(ParaInfo::kMinIsMinusInfinity, on);
}

void Parameter_c::setShowNoteNames(bool on)
{
    if (info_) info_->setFlag(ParaInfo::kNoteNames, on);
}

// ---------------------------------------------------------------------- values

void Parameter_c::setValue(int v)
{
    if (!info_) return;
    const CountedWrite counted;
    value_ = v;
    normalized_ = normalizedOf(*info_, v);
    scaled_ = static_cast<float>(v) * info_->step;
    // The minus-infinity step gets a gain of exactly 0, since the power formula would only yield a
    // small factor. Kinds other than decibel have gain 0.
    if (info_->type == ParaInfo::kDecibel)
        gain_ = (info_->hasFlag(ParaInfo::kMinIsMinusInfinity) && v == info_->minimum)
                    ? 0.0f
                    : decibelGain(v);
    else
        gain_ = 0.0f;
    // The range test keeps the cell copy inside the name table, as v may be out of range here; the
    // previous cell text then stays.
    if (info_->type == ParaInfo::kEnum && hasCellText_ && v >= info_->minimum &&
        v <= info_->maximum)
        writeCellText(v);
}

// Expects v within the declared range. Cells carry no terminator of their own, so one is added
// after the copy.
void Parameter_c::writeCellText(int v)
{
    const int width = info_->width;
    if (!info_->names || width <= 0) return;
    const char* cell = info_->names + static_cast<ptrdiff_t>(v - info_->minimum) * width;
    std::memcpy(cellText_, cell, static_cast<size_t>(width));
    cellText_[width] = 0;
}

void Parameter_c::setIntClamped(int v)
{
    if (!info_) return;
    setValue(std::clamp(v, info_->minimum, std::max(info_->minimum, info_->maximum)));
}

void Parameter_c::setNormalized(float x)
{
    if (!info_) return;
    setIntClamped(calcValueFromNormalized(x));
}

int Parameter_c::calcValueFromNormalized(float x) const
{
    if (!info_) return 0;
    if (!(x >= 0.0f)) // also catches not-a-number
        x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    const float c = info_->curve;
    // Undoes the curve first, so that the steps below work on a linear position.
    if (isCurved(c))
        x = static_cast<float>((std::exp(static_cast<double>(c) * x) - 1.0) /
                               (std::exp(static_cast<double>(c)) - 1.0));
    if (info_->minimum >= info_->maximum) return info_->minimum;
    const float range = static_cast<float>(static_cast<int64_t>(info_->maximum) - info_->minimum);
    float r = range * x;
    // Truncation would turn 49.99999 into 49, so a small offset absorbs float error. Negative
    // results truncate toward zero and need the offset on the other side: for -100..100 and x =
    // 0.25, 50 + 0.1 - 100 = -49.9, then -50.1, which truncates to -50; without the second
    // correction it would be -49.
    r += 0.1f;
    r += static_cast<float>(info_->minimum);
    if (r < 0.0f) r -= 0.2f;
    // Keep the truncation inside the int range for declarations near its ends.
    r = std::clamp(r, -2147483520.0f, 2147483520.0f);
    return static_cast<int>(r);
}

// Unlike normalizedOf, an empty range starts from the middle, 0.5, and the result is clamped even
// without a curve.
float Parameter_c::getDefaultNormalized() const
{
    if (!info_) return 0.0f;
    const int64_t range = static_cast<int64_t>(info_->maximum) - info_->minimum;
    const double lin =
        range >= 1
            ? static_cast<double>(static_cast<int64_t>(info_->defaultValue) - info_->minimum) /
                  static_cast<double>(range)
            : 0.5;
    return std::clamp(curvePosition(info_->curve, lin), 0.0f, 1.0f);
}

bool Parameter_c::isAtInfiniteEnd() const
{
    if (!info_) return false;
    return (value_ == info_->minimum && info_->hasFlag(ParaInfo::kMinIsMinusInfinity)) ||
           (value_ == info_->maximum && info_->hasFlag(ParaInfo::kMaxIsInfinite));
}

float Parameter_c::getStepSize(int direction) const
{
    if (!info_) return 0.0f;
    // One step up from the minimum, else one step down, as the editor's nudges
    // measure it; computed from the mapping alone, the value stays put.
    const int64_t v = value_;
    const int64_t other = v == info_->minimum ? v + 1 : v - 1;
    const float a = normalizedOf(*info_, v);
    const float b = normalizedOf(*info_, other);
    // Slightly more than one step, so that adding it reaches the neighbouring value despite
    // rounding. With a linear 0..100 range at 0 this gives 0.01001. On a curved range the size
    // depends on the current value.
    const float step = (other > v ? b - a : a - b) * 1.001f;
    return direction < 0 ? -step : step;
}

// An index outside the array is moved to the nearest end, here and in setArrayValue, so a write
// past the end lands in the last element.
float Parameter_c::getArrayValue(int i) const
{
    if (!info_ || floats_.empty()) return 0.0f;
    return floats_[static_cast<size_t>(std::clamp(i, 0, getArrayCount() - 1))];
}

void Parameter_c::setArrayValue(int i, float x)
{
    if (!info_ || floats_.empty()) return;
    const CountedWrite counted;
    floats_[static_cast<size_t>(std::clamp(i, 0, getArrayCount() - 1))] = x;
}

// --------------------------------------------------------------- range changes

ParaInfo* Parameter_c::privateInfo()
{
    if (info_->source == nullptr && !(ownInfo_ && info_ == ownInfo_.get()))
    {
        auto copy = std::make_unique<ParaInfo>(*info_);
        copy->source = info_;
        ownInfo_ = std::move(copy);
        info_ = ownInfo_.get();
    }
    return info_;
}

// A maximum below the minimum is ignored. The value is set again even when it already fits,
// because its normalized position depends on the range.
void Parameter_c::setMax(int m)
{
    if (!isDeclared() || m == info_->maximum || m < info_->minimum) return;
    ParaInfo* d = privateInfo();
    d->maximum = m;
    d->defaultValue = std::min(d->defaultValue, m);
    setValue(std::min(value_.load(), m));
}

void Parameter_c::setMin(int m)
{
    if (!isDeclared() || m == info_->minimum || m > info_->maximum) return;
    const bool isEnum = info_->type == ParaInfo::kEnum;
    // An enumeration's minimum can only rise, as the names pointer moves forward with it and its
    // earlier start is not remembered here.
    if (isEnum && m <= info_->minimum) return;
    ParaInfo* d = privateInfo();
    // Must run before the minimum changes, since the distance is measured from the old one.
    // Raising it from 0 to 2 with 3-character cells skips 6 characters.
    if (isEnum && d->names)
        d->names += static_cast<ptrdiff_t>(m - d->minimum) *
                    d->width; // cell 0 stays the entry of the minimum
    d->minimum = m;
    d->defaultValue = std::max(d->defaultValue, m);
    setValue(std::max(value_.load(), m));
}

// Out-of-range defaults are ignored, not clamped, and the current value stays until the next
// reset.
void Parameter_c::setDefault(int d)
{
    if (!isDeclared() || d < info_->minimum || d > info_->maximum) return;
    privateInfo()->defaultValue = d;
}

void Parameter_c::setNamesRange(int first, int last, const char* names, const char* const* altNames)
{
    if (!isDeclared() || !names || last < first) return;
    // The table must fit the range exactly: entries 0 to 2 with width 4 need 12 characters,
    // otherwise nothing changes. Past this check the declaration is edited in place, so parameters
    // sharing it get the new names too.
    const int64_t expected = (static_cast<int64_t>(last) - first + 1) * info_->width;
    if (static_cast<int64_t>(std::strlen(names)) != expected) return;
    info_->defaultValue = std::clamp(info_->defaultValue, first, last);
    if (info_->type != ParaInfo::kEnum) return;
    info_->minimum = first;
    info_->maximum = last;
    info_->names = names;
    info_->altNames = altNames;
    // The selection follows its text, not its index, so it may move to another entry in the new
    // table. A copy is needed because setEntryByText overwrites cellText_ through setValue while
    // still using its argument.
    char previous[kMaxCellWidth + 1];
    std::memcpy(previous, cellText_, sizeof previous);
    setEntryByText(previous);
}

void Parameter_c::setNames(int first, const char* names)
{
    if (!isDeclared() || info_->type != ParaInfo::kEnum || !names || info_->width <= 0) return;
    // The entry count follows from the table length, and an incomplete last cell is dropped: 14
    // characters at width 4 give 3 entries, so first = 1 makes the maximum 3.
    const int count = static_cast<int>(std::strlen(names) / static_cast<size_t>(info_->width));
    if (count < 1) return;
    ParaInfo* d = privateInfo();
    d->minimum = first;
    d->maximum = first + count - 1;
    d->names = names;
    d->defaultValue = std::clamp(d->defaultValue, d->minimum, d->maximum);
    char previous[kMaxCellWidth + 1];
    std::memcpy(previous, cellText_, sizeof previous);
    setEntryByText(previous);
}

// The default integer is applied for every kind; the contents kept beside it are then reset. A
// float array keeps its length, and an existing string object becomes empty but stays present.
void Parameter_c::reset()
{
    if (!info_) return;
    setValue(info_->defaultValue);
    switch (info_->type)
    {
    case ParaInfo::kText:
        assignText(info_->names ? info_->names : "");
        break;
    case ParaInfo::kFloatArray:
        std::fill(floats_.begin(), floats_.end(), 0.0f);
        break;
    case ParaInfo::kStringObject:
        if (hasStringObject_) stringObject_.clear();
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------------- texts

void Parameter_c::getName(char* buffer, int size) const
{
    copyBounded(buffer, size, info_ && info_->name ? info_->name : "");
}

// Without a unit the buffer is left untouched, so the caller has to initialise it.
void Parameter_c::getUnit(char* buffer, int size) const
{
    if (info_ && info_->unit) copyBounded(buffer, size, info_->unit);
}

// The returned pointer refers to the parameter's own storage and holds only until its text next
// changes. String objects are not covered here; getString handles them separately.
const char* Parameter_c::storedText() const
{
    if (!info_) return "";
    if (info_->type == ParaInfo::kText) return text_.c_str();
    if (info_->type == ParaInfo::kEnum && hasCellText_) return cellText_;
    return "";
}

// The buffer needs room for kMaxTextLength + 1 bytes, as no size is passed.
void Parameter_c::getText(char* buffer) const
{
    copyBounded(buffer, kMaxTextLength + 1, storedText());
}

void Parameter_c::getEntryText(char* buffer) const
{
    if (!buffer) return;
    buffer[0] = 0;
    if (!isDeclared() || info_->type != ParaInfo::kEnum || !hasCellText_) return;
    copyBounded(buffer, std::clamp<int>(info_->width, 0, kMaxCellWidth) + 1, cellText_);
}

// Returns 0 when nothing matches, which a caller cannot tell from a real entry 0. The alternative
// tables are not searched.
int Parameter_c::indexOfEntryText(const char* text) const
{
    int entry = 0;
    if (!isDeclared() || !text ||
        !findCell(info_->names, text, info_->width, info_->minimum, entry))
        return 0;
    return entry;
}

void Parameter_c::assignText(const char* text)
{
    // A long text keeps whole characters: it may become a name a host shows.
    text_.assign(text, os::utf8CutLength(text, static_cast<size_t>(kMaxTextLength)));
}

void Parameter_c::setText(const char* text)
{
    if (!isDeclared() || !text) return;
    switch (info_->type)
    {
    case ParaInfo::kEnum:
        setEntryByText(text);
        break;
    case ParaInfo::kText:
        assignText(text);
        break;
    case ParaInfo::kStringObject:
        setStringObject(text);
        break;
    default:
        break;
    }
}

// Searches the main table, then each alternative table in the null-terminated list, and falls back
// to the default entry. In "SinSawSqr" with width 3 and minimum 0, "Saw" selects entry 1.
void Parameter_c::setEntryByText(const char* text)
{
    if (!isDeclared() || !text) return;
    int entry = info_->defaultValue;
    bool found = findCell(info_->names, text, info_->width, info_->minimum, entry);
    for (const char* const* alt = info_->altNames; !found && alt && *alt; ++alt)
        found = findCell(*alt, text, info_->width, info_->minimum, entry);
    if (!found) entry = info_->defaultValue;
    // Must come before the text is stored, because setValue writes the entry's own cell text and
    // would overwrite it.
    setIntClamped(entry);
    // The text as read is kept (and written back) until the value is next set.
    if (hasCellText_)
        copyBounded(cellText_, std::clamp<int>(info_->width, 0, kMaxCellWidth) + 1, text);
}

void Parameter_c::setStringObject(const std::string& s)
{
    if (!isDeclared() || info_->type != ParaInfo::kStringObject) return;
    stringObject_ = s;
    hasStringObject_ = true;
}

// A string object receives the whole string, embedded zeros included; for other kinds the text
// ends at the first zero.
void Parameter_c::setString(const std::string& s)
{
    if (getType() == ParaInfo::kStringObject)
        setStringObject(s);
    else
        setText(s.c_str());
}

void Parameter_c::setPath(const FilePath_c& path)
{
    setString(path.text());
}

void Parameter_c::getPath(FilePath_c& out) const
{
    std::string text;
    getString(text);
    out.assign(text);
}

// Numeric kinds yield an empty string, since only text, enumerations with cell text and string
// objects store one.
void Parameter_c::getString(std::string& out) const
{
    out.clear();
    if (!info_) return;
    if (info_->type == ParaInfo::kStringObject)
        out = stringObject_;
    else
        out = storedText();
}

// --------------------------------------------------------------------- display

void Parameter_c::formatValue(int v, std::string& out) const
{
    // The error text stays in place when a case below returns without writing, as with a missing
    // name table or an unsupported note width. For text and string objects v is ignored and the
    // stored content is shown.
    out = kErrorText;
    if (!isDeclared() || info_->width < 0) return;
    const ParaInfo& d = *info_;
    switch (d.type)
    {
    case ParaInfo::kEnum:
    case ParaInfo::kOnOff:
    {
        if (!d.names) return;
        // Clamping keeps the cell lookup inside the table; a value beyond an infinite end
        // therefore shows that end's sign.
        v = std::clamp(v, d.minimum, std::max(d.minimum, d.maximum));
        if (v == d.maximum && d.hasFlag(ParaInfo::kMaxIsInfinite))
            out = "oo";
        else if (v == d.minimum && d.hasFlag(ParaInfo::kMinIsMinusInfinity))
            out = "-oo";
        else
            out.assign(d.names + static_cast<ptrdiff_t>(v - d.minimum) * d.width,
                       static_cast<size_t>(d.width));
        return;
    }
    case ParaInfo::kInteger:
        // Shown counting from one: 0 gives "01" and 15 gives "16", while 16 is reserved for "all".
        if (v == 16)
            out = "all";
        else
            printTo(out, "%02d", v + 1);
        return;
    case ParaInfo::kNote:
        formatNote(v, out);
        return;
    case ParaInfo::kDecibel:
        formatDecibel(v, out);
        return;
    case ParaInfo::kText:
        formatPathText(text_, out);
        return;
    case ParaInfo::kBalance:
        if (v < 0)
            printTo(out, "%d%% L", -v);
        else if (v > 0)
            printTo(out, "  %d%% R", v);
        else
            out = "< C >";
        return;
    case ParaInfo::kStringObject:
        formatPathText(stringObject_, out);
        return;
    default:
        formatNumber(v, out);
        return;
    }
}

// Returns false, leaving out unchanged, for widths other than 0 and 2. With width 0 and note names
// on, 60 is octave 5, note 0, shown as "C3"; with width 2, 6150 becomes "C#3 50c".
bool Parameter_c::formatNote(int v, std::string& out) const
{
    const ParaInfo& d = *info_;
    if (d.width != 0 && d.width != 2) return false;
    if (v == 128)
    {
        out = "all";
        return true;
    }
    const int q = v / d.powerOfTen;
    const int octave = q / 12;
    // Division truncates toward zero, so a negative q leaves a negative remainder; the lower bound
    // keeps the name index inside the table.
    const int note = std::max(0, q - 12 * octave);
    if (d.width == 0)
    {
        if (d.hasFlag(ParaInfo::kNoteNames))
            printTo(out, "%s%d", kNoteNames[note], octave - 2);
        else
            printTo(out, "%d", v);
    }
    else
    {
        printTo(out, "%s%d %02dc", kNoteNames[note], octave - 2, v % d.powerOfTen);
    }
    return true;
}

void Parameter_c::formatDecibel(int v, std::string& out) const
{
    const ParaInfo& d = *info_;
    const int64_t w = v; // -v stays representable
    if (v == d.minimum && d.hasFlag(ParaInfo::kMinIsMinusInfinity))
        out = "-oo";
    else if (w <= -50)
        printTo(out, "-%lld", static_cast<long long>(-w / 5));
    else if (w < 0)
        printTo(out, "-%d.%d", static_cast<int>(-w / 5), static_cast<int>(2 * (-w % 5)));
    else
        printTo(out, "%d.%d", static_cast<int>(w / 5), static_cast<int>(2 * (w % 5)));
}

// Shortens only what is displayed; the stored text keeps its full path. With both flags the folder
// part is removed first, then the extension.
void Parameter_c::formatPathText(const std::string& text, std::string& out) const
{
    const bool nameOnly = info_->hasFlag(ParaInfo::kFileNameOnly);
    const bool noExtension = info_->hasFlag(ParaInfo::kNoExtension);
    if (!nameOnly && !noExtension)
    {
        out = text;
        return;
    }
    FilePath_c path(text);
    if (nameOnly) path = path.fileName();
    if (noExtension) path = path.withoutExtension();
    out = path.text();
}

void Parameter_c::formatNumber(int v, std::string& out) const
{
    const ParaInfo& d = *info_;
    if (v == d.maximum && d.hasFlag(ParaInfo::kMaxIsInfinite))
    {
        out = "oo";
        return;
    }
    if (v == d.minimum && d.hasFlag(ParaInfo::kMinIsMinusInfinity))
    {
        out = "-oo";
        return;
    }
    const int decimals = d.width;
    if (decimals == 0)
    {
        // Larger whole numbers get a point before the last three digits, padded with zeros: 2050
        // shows as "2.050", while 1000 stays "1000".
        if (v > 1000)
            printTo(out, "%d.%03d", v / 1000, v % 1000);
        else
            printTo(out, "%d", v);
        return;
    }
    if (decimals == 2 && d.unit && d.unit[0] == '%')
    {
        printTo(out, "%d", v); // hundredths shown as a percentage
        return;
    }
    const int p = d.powerOfTen;
    const int q = v / p;
    const int r = v % p;
    char format[32];
    // A negative fraction means the sign cannot be left to the whole part: with two decimals, -5
    // splits into 0 and -5 and must show "-0.05". An exact -200 leaves no remainder and takes the
    // other branch as "-2.00".
    if (r < 0)
    {
        os::formatTo(format, sizeof format, "-%%d.%%0%dd", decimals);
        printTo(out, format, -q, -r);
    }
    else
    {
        // The first pass puts the digit count into the format, "%d.%02d" for two decimals, so that
        // the fraction keeps its leading zeros and 105 reads "1.05".
        os::formatTo(format, sizeof format, "%%d.%%0%dd", decimals);
        printTo(out, format, q, r);
    }
}
