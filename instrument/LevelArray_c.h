// A curve of decibel levels kept as a zero-free byte string, so that it can
// travel as the text of a text parameter. Each level takes two bytes (high
// byte first) on a 0.002 dB grid from -97 dB up; an optional second value per
// entry (a partial's phase, any 0..1 quantity) takes one byte in 0.004 steps.
// Every byte is offset so that none is ever zero; the string ends with a zero
// at its byte length. The bytes are opaque: they are compared and copied, never
// interpreted as characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class EditPattern_c;
class Parameter_c;

class LevelArray_c
{
public:
    static constexpr int kMaxBytes = 1024;
    static constexpr float kFloorDb = -97.0f;
    static constexpr float kStepDb = 0.002f;

    // count entries, two bytes each, plus one byte each with a second array.
    // The count is cut to what fits into the 1024 bytes, so no entry index can
    // reach past the buffer.
    LevelArray_c(int count, bool withValues);
    LevelArray_c(const LevelArray_c& other);
    LevelArray_c& operator=(const LevelArray_c& other);
    virtual ~LevelArray_c() = default;

    int count() const { return count_; }
    int byteLength() const { return length_; }
    bool hasValues() const { return withValues_; }

    // Every level at the floor (-97 dB), every second value 0.
    void clear();

    void setLevel(int i, float db);
    float getLevel(int i) const;
    float getLevelAt(int i) const { return getLevel(i); }
    float addLevel(int i, float deltaDb);
    float setAmplitude(int i, float linear);
    // Linear gain of the entry's high byte: 0.5 dB steps, 0 for the two
    // lowest codes, 1.0 at 0 dB.
    float getAmplitude(int i) const;
    float getAmplitudeAt(int i) const { return getAmplitude(i); }

    bool setValue(int i, float x);
    void resetValue(int i);
    float getValue(int i) const; // -1 without a second array
    float getValueAt(int i) const { return getValue(i); }

    // Slider view: entry viewStart + k, levels mapped -96..12 dB onto 0..1.
    void setViewStart(int i);
    int viewStart() const { return viewStart_; }
    void setViewLevelNorm(int k, float x);
    float getViewLevelNorm(int k) const;
    void setViewValue(int k, float x);
    float getViewValue(int k) const;

    int setSourceRange(int first, int last);
    int sourceFirst() const { return sourceFirst_; }
    int sourceLast() const { return sourceLast_; }

    void assign(const LevelArray_c& other);
    // Entry `to` takes the stored codes of entry `from` of source (which may be
    // this array) unchanged, where a decode and encode would move a negative
    // level one code towards 0 dB: the level, or the level and the second value.
    void copyLevelFrom(const LevelArray_c& source, int from, int to);
    void copyEntryFrom(const LevelArray_c& source, int from, int to);

    // No zero byte before the byte length and a zero at it.
    bool isValid() const;
    // Takes the bytes only when there are exactly byteLength() of them.
    bool setFromString(std::string_view bytes);
    std::string toString() const;
    // The array as a text parameter's string, and back (only a string of
    // exactly byteLength() bytes is taken).
    void storeToParam(Parameter_c& parameter) const;
    bool loadFromParam(const Parameter_c& parameter);
    std::string_view bytes() const;

    void normalize();
    void normalizeSelected(int first, int last, const EditPattern_c& pattern);
    void resampleTo(int first, int last, LevelArray_c& target, const EditPattern_c& pattern) const;
    // Range edits of a stored text: reload from it, edit, store back. A text
    // that does not load as a valid array is left as it is.
    void flipRange(bool topBottom, int first, int last, std::string& text);
    void smoothRange(int first, int last, std::string& text);
    void flipRange(bool topBottom, int first, int last, Parameter_c& parameter);
    void smoothRange(int first, int last, Parameter_c& parameter);

    // Byte forms, shared with the file readers and writers.
    static void encodeLevel(float db, uint8_t& high, uint8_t& low);
    static float decodeLevel(uint8_t high, uint8_t low);
    static uint8_t encodeValue(float x);
    static float decodeValue(uint8_t b);
    static float amplitudeOfHighByte(uint8_t high);

private:
    int clampIndex(int i) const;
    bool rangeValid(int first, int last) const;
    bool reloadFrom(const std::string& text);

    int count_;
    int length_; // bytes in use: 2 or 3 per entry, 2..1024
    bool withValues_;
    int viewStart_ = 0;
    int sourceFirst_ = 0;
    int sourceLast_ = 0;
    std::array<uint8_t, kMaxBytes + 1> buffer_{}; // levels, then values, then a zero
};
