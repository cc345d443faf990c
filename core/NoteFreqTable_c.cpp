// NoteFreqTable_c: building the equal and tonewheel tables, the lookups in
// both directions, validation after a load, and the .tun file reader.
//
// A .tun file is read line by line (pieces of at most 319 bytes, as the
// file layer delivers them). Only "note<n>=<cents>" lines matter: cents
// above note 0 of the default table, with "-" anywhere making them negative
// and "." or "," starting the fraction. Control bytes, spaces and bytes of
// 128..255 are skipped everywhere, which also skips a UTF-8 byte-order mark.
#include "core/NoteFreqTable_c.h"

#include "platform/os/FileSystem.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr size_t kLineBytes = 319; // a 320-byte line buffer with its terminator

bool isSkippedByte(uint8_t b)
{
    return (b >= 1 && b <= 32) || b >= 128;
}

bool isDigit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

uint8_t lower(uint8_t b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b;
}

enum class TunLine
{
    Other,
    Note,
    Invalid
};

// One line, already cut at its first zero byte.
TunLine parseTunLine(const uint8_t* p, size_t n, int& note, double& cents)
{
    size_t i = 0;
    while (i < n && isSkippedByte(p[i]))
        ++i;
    if (i == n || p[i] == ';') return TunLine::Other;
    if (n - i < 4 || lower(p[i]) != 'n' || lower(p[i + 1]) != 'o' || lower(p[i + 2]) != 't' ||
        lower(p[i + 3]) != 'e')
        return TunLine::Other;
    i += 4;

    int number = 0; // saturates well above 127, which is where it is clamped
    for (;; ++i)
    {
        if (i == n) return TunLine::Invalid; // no "=": no value to read
        const uint8_t b = p[i];
        if (isSkippedByte(b)) continue;
        if (b == '=')
        {
            ++i;
            break;
        }
        if (!isDigit(b)) return TunLine::Invalid;
        number = std::min(number * 10 + (b - '0'), 100000);
    }
    note = std::min(number, 127);

    bool negative = false;
    bool inFraction = false;
    double value = 0.0;
    double scale = 1.0;
    for (; i < n; ++i)
    {
        const uint8_t b = p[i];
        if (isSkippedByte(b)) continue;
        if (b == '-')
            negative = true;
        else if (b == '.' || b == ',')
            inFraction = true;
        else if (isDigit(b))
        {
            if (inFraction)
            {
                scale *= 0.1;
                value += (b - '0') * scale;
            }
            else
                value = value * 10.0 + (b - '0');
        }
        else
            return TunLine::Invalid;
    }
    cents = negative ? -value : value;
    return TunLine::Note;
}

// A regular file of at most maxBytes, read whole; anything else named as a
// tuning file is refused without blocking.
bool readSmallRegularFile(const char* programPath, int64_t maxBytes, std::vector<uint8_t>& out)
{
    const std::optional<std::string> path = os::nativePath(programPath);
    if (!path) return false;
    const int fd = os::openRegularFile(path->c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && st.st_size <= maxBytes;
    if (ok)
    {
        out.resize(static_cast<size_t>(maxBytes) + 1);
        size_t got = 0;
        while (got < out.size())
        {
            const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0)
            {
                ok = false;
                break;
            }
            if (r == 0) break;
            got += static_cast<size_t>(r);
        }
        ok = ok && static_cast<int64_t>(got) <= maxBytes; // grew while being read
        out.resize(ok ? got : 0);
    }
    ::close(fd);
    return ok;
}

} // namespace

NoteFreqTable_c::NoteFreqTable_c() = default;

// A set declared into the table's own holder belongs to this module, which
// the base destructor deletes.
NoteFreqTable_c::~NoteFreqTable_c() = default;

void NoteFreqTable_c::declareGlobalParameters(ParaSet_c*& holder)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "On/Off", 0),
        pd::floatArray(kFrequencies, "Frequencies", kEntries),
        pd::text(kTunFilePath, "TUN-File Path", true, false, kEqualTemperamentName),
        pd::text(kLoadCommand, "Load Command ", false, false, ""),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, 1, kParamCount);
    if (!paraSet_->isDeclared())
    {
        pd::apply(*paraSet_, kColumns);
        paraSet_->finishDeclaration();
    }
    frequencies_ = paraSet_->getParam(0, kFrequencies);
    table_ = frequencies_ && frequencies_->getArrayCount() == kEntries
                 ? frequencies_->getArrayData()
                 : nullptr;
    buildTable(false);
}

void NoteFreqTable_c::setEntries(const float* entries)
{
    for (int i = 0; i < kEntries; ++i)
        frequencies_->setArrayValue(i, entries[i]);
    publish();
}

void NoteFreqTable_c::publish()
{
    if (!table_) return;
    const int spare = 1 - liveHalf_.load(std::memory_order_relaxed);
    for (int i = 0; i < kEntries; ++i)
        live_[spare][i].store(table_[i], std::memory_order_relaxed);
    liveHalf_.store(spare, std::memory_order_release);
    changes_.fetch_add(1, std::memory_order_release);
}

void NoteFreqTable_c::setPathText(const char* text)
{
    if (paraSet_) paraSet_->setText(0, kTunFilePath, text);
}

void NoteFreqTable_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    if (!paraSet_ || !table_) return;
    if (parameter == -1 || parameter == kFrequencies) publish(); // the set was read whole
    if (parameter == kLoadCommand)
    {
        char text[Parameter_c::kMaxTextLength + 1];
        paraSet_->getText(0, kLoadCommand, text);
        setPathText(text);
        parameter = kTunFilePath;
    }
    if (parameter == -1) validate();
    if (parameter == -1 || parameter == kTunFilePath)
    {
        char path[Parameter_c::kMaxTextLength + 1];
        paraSet_->getText(0, kTunFilePath, path);
        if (path[0]) loadTunFile(path);
    }
}

void NoteFreqTable_c::buildTable(bool tonewheel)
{
    if (!table_) return;
    // Cent offsets of the pitch classes of a tonewheel organ's gearing.
    static constexpr double kTonewheelCents[12] = {0,     0.883,  0.595, 0.288, 0.003, 0.71,
                                                   0.704, -0.023, 0.684, 0.399, 0.091, 0.107};
    float entries[kEntries];
    for (int i = 0; i < kEntries; ++i)
    {
        const double note = tonewheel ? kTonewheelCents[i % 12] * 0.01 + i : i;
        entries[i] = static_cast<float>(std::exp2(note * kSemitoneStep) * kNote0Hz);
    }
    setEntries(entries);
    setPathText(tonewheel ? kTonewheelName : kEqualTemperamentName);
    activate();
}

float NoteFreqTable_c::entry(int n) const
{
    return table_ ? at(live(), std::clamp(n, 0, kEntries - 1)) : 0.0f;
}

float NoteFreqTable_c::noteToFreq(double note) const
{
    if (!table_ || std::isnan(note)) return 0.0f;
    const std::atomic<float>* table = live();
    // Far beyond any tuning; keeps the integer part representable.
    note = std::clamp(note, -1.0e6, 1.0e6);
    const int a = static_cast<int>(note); // toward zero
    if (a >= 0)
    {
        const int i = std::min(a, 126);
        const double lo = at(table, i);
        return static_cast<float>(lo + (at(table, i + 1) - lo) * (note - i));
    }
    const int octaves = (-1 - a) / 12 + 1;
    const int i = a + 12 * octaves;
    const double ratio = safeDivide(at(table, 48), at(table, 60));
    const double lo = at(table, i);
    return static_cast<float>((lo + (at(table, i + 1) - lo) * (note - a)) *
                              std::pow(ratio, octaves));
}

int NoteFreqTable_c::freqToNote(float frequencyHz) const
{
    if (!table_) return 60;
    const std::atomic<float>* table = live();
    int note = 63;
    for (int step = 32; step >= 1; step /= 2)
        note += frequencyHz >= at(table, note) ? step : -step;
    if (note == 126 && frequencyHz > at(table, 126)) note = 127;
    return note;
}

bool NoteFreqTable_c::isPlausibleEntry(int n, float frequencyHz)
{
    if (n == 0 && !(frequencyHz >= kLowestNote0Hz && frequencyHz <= kHighestNote0Hz)) return false;
    return std::isfinite(frequencyHz) && frequencyHz > 0.0f && frequencyHz < kEntryCapHz;
}

void NoteFreqTable_c::validate()
{
    if (!table_) return;
    for (int i = 0; i < kEntries; ++i)
    {
        if (!isPlausibleEntry(i, table_[i]))
        {
            buildTable(false);
            return;
        }
    }
    publish(); // the set may have been read whole
}

bool NoteFreqTable_c::readTunText(const uint8_t* text, size_t size)
{
    if (!table_) return false;
    float entries[kEntries];
    std::copy(table_, table_ + kEntries, entries);
    bool allValid = true;
    size_t pos = 0;
    while (pos < size)
    {
        size_t end = pos;
        while (end < size && end - pos < kLineBytes && text[end] != '\n')
            ++end;
        if (end < size && end - pos < kLineBytes) ++end; // the line feed belongs to this line
        const uint8_t* line = text + pos;
        const size_t length = std::find(line, text + end, uint8_t{0}) - line;
        pos = end;

        int note = 0;
        double cents = 0.0;
        switch (parseTunLine(line, length, note, cents))
        {
        case TunLine::Other:
            break;
        case TunLine::Invalid:
            allValid = false;
            break;
        case TunLine::Note:
        {
            const float hz = static_cast<float>(std::exp2(cents * kCentStep) * kNote0Hz);
            if (isPlausibleEntry(note, hz))
                entries[note] = hz;
            else
                allValid = false;
            break;
        }
        }
    }
    setEntries(entries);
    return allValid;
}

bool NoteFreqTable_c::loadTunFile(const char* path)
{
    if (!table_ || !path || !*path) return false;
    std::vector<uint8_t> text;
    if (!readSmallRegularFile(path, kMaxTunFileBytes, text)) return false;
    return readTunText(text.data(), text.size());
}
