// One parameter value: an integer in raw units (shown value x 10^decimals)
// under a declaration (`ParaInfo`). From the integer it keeps the normalized
// position 0..1 through the response curve, the scaled value, the linear gain
// of a decibel parameter and, by kind, an entry cell text, a text, a float
// array or a string object. Display texts and entry-text parsing never depend
// on the process locale (only integers are printed).
//
// Normalized mapping: lin = (v - min) / (max - min); with a curve c (|c| >
// 0.01) norm = ln(e^c lin - lin + 1) / c. The inverse picks integer k for
// mapped positions from k - 0.1 up to k + 0.9 (mirrored below zero).
//
// No lock of its own: writers hold the owning instrument's parameter-set lock.
// Nothing on the value path allocates (the cell text lives inline), so learned
// controllers may set values from the audio thread.
#pragma once

#include "core/ParaInfo.h"
#include "core/Relaxed.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FilePath_c;

#ifdef VELTRANA_CHECK_KEPT
inline constexpr bool kCountWritesInFlight = true; // the checking builds
#else
inline constexpr bool kCountWritesInFlight = false;
#endif

class Parameter_c
{
public:
    static constexpr int kMaxTextLength =
        319; // a text buffer holds at least kMaxTextLength + 1 bytes
    static constexpr int kMaxCellWidth = 31; // enumeration cells are narrower than 32 characters
    static constexpr int kMaxDecimals = 8;

    // Counts the writes of every parameter's values, in all instances, each
    // counted once its values are in place: a renderer may keep what it
    // derived from values it read under one count while the count stays.
    static uint32_t writeCount() { return writes_.load(std::memory_order_acquire); }
    // Whether a write may have stored values it has not counted yet (known
    // in the checking builds only): it explains a kept result that differs
    // from one worked out again.
    static bool writeInFlight() { return writing_.load(std::memory_order_seq_cst) != 0; }
    // No write counted or in flight since writeCount() answered `count`.
    static bool unwrittenSince(uint32_t count) { return !writeInFlight() && writeCount() == count; }
    // Stores a value worked out from parameters and held outside them as a
    // counted write: what a renderer keeps under one count covers it too.
    template <class Store> static void storeCounted(Store&& store)
    {
        CountedWrite counted;
        store();
    }

    Parameter_c() = default;
    Parameter_c(const Parameter_c& other);
    Parameter_c& operator=(const Parameter_c& other);
    virtual ~Parameter_c() = default;

    // Frees the storage and a private declaration copy.
    virtual void release();
    // Binds the declaration record (shared by the rows of a set).
    virtual void setInfo(ParaInfo* info);
    const ParaInfo* getInfo() const { return info_; }

    // Declarations. Each stores the default and sets the value through setValue.
    void defineNumeric(const char* name, const char* unit, float curve, int min, int max,
                       int decimals, int defaultValue);
    void defineEnum(const char* name, const char* unit, int min, int max, int cellWidth,
                    int defaultValue, const char* names, const char* const* altNames);
    void defineInteger(const char* name, int min, int max, int defaultValue);
    void defineNote(const char* name, int min, int max, int decimals, int defaultValue);
    void defineDecibel(const char* name, int lowestDb, int highestDb, int defaultValue,
                       bool minusInfinity);
    void defineOnOff(const char* name, int defaultValue);
    void defineText(const char* name, bool fileNameOnly, bool noExtension,
                    const char* defaultText = nullptr);
    void defineFloatArray(const char* name, int count);
    void defineBipolar(const char* name, int defaultValue);
    void defineStringObject(const char* name, bool fileNameOnly, bool noExtension);
    void defineNone(const char* name, int min, int max, int defaultValue);
    void defineRatio(const char* name, int defaultValue);
    void setMaxIsInfinite(bool on);
    void setMinIsMinusInfinity(bool on);
    void setShowNoteNames(bool on);

    // Values.
    void setValue(int v); // unclamped
    void setIntClamped(int v);
    void setBool(bool on) { setValue(on ? 1 : 0); }
    void setNormalized(float x);
    int calcValueFromNormalized(float x) const;
    float getDefaultNormalized() const;

    int getValue() const { return value_; }
    float getNormalized() const { return normalized_; }
    float getScaled() const { return scaled_; }
    float getGain() const { return info_ ? gain_.load() : 1.0f; }
    bool isOn() const { return info_ && info_->type != ParaInfo::kUndeclared && value_ != 0; }
    int getMin() const { return info_ ? info_->minimum : 0; }
    int getMax() const { return info_ ? info_->maximum : 0; }
    int getDefault() const { return info_ ? info_->defaultValue : 0; }
    int getWidth() const { return info_ ? info_->width : 0; }
    int getType() const { return info_ ? info_->type : 0; }
    const char* getNames() const { return info_ ? info_->names : nullptr; }
    bool isAtInfiniteEnd() const;
    // Normalized distance of one integer step, negated for a negative direction.
    // Pure: the parameter is not touched.
    float getStepSize(int direction) const;

    float getArrayValue(int i) const;
    void setArrayValue(int i, float x);
    int getArrayCount() const { return static_cast<int>(floats_.size()); }
    const float* getArrayData() const { return floats_.empty() ? nullptr : floats_.data(); }

    // Range changes (copy-on-write of the declaration, except setNamesRange).
    void setMax(int m);
    void setMin(int m);
    void setDefault(int d);
    void setNamesRange(int first, int last, const char* names, const char* const* altNames);
    void setNames(int first, const char* names);

    void reset();

    // Texts.
    void getName(char* buffer, int size) const;
    void getUnit(char* buffer, int size) const;
    void getText(char* buffer) const;      // buffer of at least kMaxTextLength + 1 bytes
    void getEntryText(char* buffer) const; // buffer of at least kMaxCellWidth + 1 bytes
    int indexOfEntryText(const char* text) const;
    void setText(const char* text);
    void setEntryByText(const char* text);
    void setStringObject(const std::string& s);
    void setString(const std::string& s);
    void getString(std::string& out) const;
    void setPath(const FilePath_c& path);
    // The stored string as a path value (sanitised, absolute flag computed).
    void getPath(FilePath_c& out) const;

    // The zero-terminated text the block writer stores for a text or an
    // enumeration: the text, or the cell-text buffer; "" when there is none.
    const char* storedText() const;
    bool hasStringObject() const { return hasStringObject_; }
    const std::string& stringObject() const { return stringObject_; }

    // Display.
    void formatValue(int v, std::string& out) const;
    void formatCurrent(std::string& out) const { formatValue(value_, out); }
    void formatNormalized(float x, std::string& out) const
    {
        formatValue(calcValueFromNormalized(x), out);
    }

private:
    // Counts a write when the writing function leaves, its values stored.
    struct CountedWrite
    {
        CountedWrite()
        {
            if constexpr (kCountWritesInFlight) writing_.fetch_add(1, std::memory_order_seq_cst);
        }
        ~CountedWrite()
        {
            writes_.fetch_add(1, std::memory_order_seq_cst);
            if constexpr (kCountWritesInFlight) writing_.fetch_sub(1, std::memory_order_seq_cst);
        }
        CountedWrite(const CountedWrite&) = delete;
        CountedWrite& operator=(const CountedWrite&) = delete;
    };
    static inline std::atomic<uint32_t> writes_{0};
    static inline std::atomic<int> writing_{0};

    bool isDeclared() const { return info_ && info_->type != ParaInfo::kUndeclared; }
    ParaInfo* beginDeclaration(int type, const char* name);
    ParaInfo* privateInfo();
    void writeCellText(int v);
    void assignText(const char* text);

    bool formatNote(int v, std::string& out) const;
    void formatDecibel(int v, std::string& out) const;
    void formatPathText(const std::string& text, std::string& out) const;
    void formatNumber(int v, std::string& out) const;

    // The value caches: written by the setting side, read by the renderer.
    Relaxed<float> scaled_ = 0.0f;     // value x step
    Relaxed<float> normalized_ = 0.0f; // 0..1 through the curve
    Relaxed<float> gain_ = 0.0f;       // linear gain of a decibel parameter, 0 for other kinds
    ParaInfo* info_ = nullptr;
    std::unique_ptr<ParaInfo> ownInfo_; // private declaration copy, or a record of a lone parameter
    Relaxed<int32_t> value_ = 0;        // raw units

    bool hasCellText_ = false;
    char cellText_[kMaxCellWidth + 1] = {}; // current enumeration cell, zero-terminated
    std::string text_;                      // text kind, at most kMaxTextLength bytes
    std::vector<float> floats_;             // float-array kind, `width` elements
    bool hasStringObject_ = false;
    std::string stringObject_;
};
