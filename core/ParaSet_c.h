// The parameters of one module type as a table: one row per set (one per
// instrument slot, or one for a global module), one column per declared
// parameter. Rows share the column declarations; each parameter owns its texts,
// cell texts, float arrays and string objects.
//
// The set is the unit of persistence. The tagged parameter block it writes and
// reads is little-endian 32-bit words:
//   tag (the type code, first letter in the most significant byte),
//   size in bytes (header included), order = max(0, order),
//   then per parameter in index order:
//     text, enumeration  L = (length & ~3) + 4, then L bytes: text, zero, padding
//     string object      count + 1,000,000, then one sign-extended byte per word
//                        (an older form, L below 1,000,000 then L bytes, is read too)
//     float array        element count, then the raw IEEE-754 bits
//     none               nothing
//     any other kind     the integer value
// The reader treats the block as hostile: it never moves past the size it is
// given, whatever the words inside say.
#pragma once

#include "core/ParaInfo.h"
#include "core/Parameter_c.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FilePath_c;

class ParaSet_c
{
public:
    static constexpr int kHeaderBytes = 12;
    static constexpr int kNameChars = 23; // getName/getUnit copy at most this many characters
    static constexpr int32_t kStringObjectMark = 1000000;

    ParaSet_c(uint32_t typeCode, int setCount, int paramsPerSet);
    virtual ~ParaSet_c();
    ParaSet_c(const ParaSet_c&) = delete;
    ParaSet_c& operator=(const ParaSet_c&) = delete;

    virtual void resetSet(int s) { resetSets(s, s + 1); }
    virtual void resetSets(int from, int to);
    virtual void resetParams(int s, int first, int last, int step);
    virtual void resetAll() { resetSets(0, setCount_); }
    virtual void setOrder(int order) { order_ = order; }
    virtual void finishDeclaration();
    virtual bool isDeclared() const { return declared_; }
    virtual bool isValidSet(int s) const { return s >= 0 && s < setCount_; }
    virtual void setNormalized(int s, int i, float x);
    virtual float getNormalized(int s, int i) const;
    virtual void setInt(int s, int i, int v);
    virtual void setMax(int s, int i, int v);
    virtual void setMin(int s, int i, int v);
    virtual float getFloat(int s, int i) const;
    virtual int getInt(int s, int i) const;
    virtual void setBool(int s, int i, bool on);
    virtual bool isOn(int s, int i) const;
    virtual float calcNormalized(int s, int i) const;
    virtual int indexOfName(int s, int i, const char* text) const;
    virtual float getGain(int s, int i) const;
    virtual void setText(int s, int i, const char* text);
    virtual void getText(int s, int i, char* buffer) const; // kMaxTextLength + 1 bytes
    virtual void setString(int s, int i, const std::string& text);
    virtual void getString(int s, int i, std::string& out) const;
    virtual void setPath(int s, int i, const FilePath_c& path);
    virtual void getPath(int s, int i, FilePath_c& out) const;
    virtual float getStepSize(int i, int direction) const;
    virtual void getUnit(int s, int i, char* buffer) const; // kNameChars + 1 bytes
    virtual void getName(int s, int i, char* buffer) const; // kNameChars + 1 bytes
    virtual void formatValue(int s, int i, float x, std::string& out) const;
    virtual void formatCurrent(int s, int i, std::string& out) const;
    virtual Parameter_c* getRow(int s) const;
    virtual int64_t sizeOfRange(int s, int first, int last, int step) const;
    virtual int64_t sizeOfSet(int s) const { return sizeOfRange(s, 0, paramsPerSet_ - 1, 1); }
    // Writes the block; `block` must hold sizeOfRange bytes. Returns the size, 0 for a bad range.
    virtual int64_t writeRange(uint8_t* block, int s, int first, int last, int step) const;
    virtual int64_t writeSet(uint8_t* block, int s) const
    {
        return writeRange(block, s, 0, paramsPerSet_ - 1, 1);
    }
    // Reads the values of a block of `size` bytes (the header is not examined).
    // Returns size, or 0 for a bad range.
    virtual int64_t readRange(const uint8_t* block, int64_t size, int s, int first, int last,
                              int step);
    virtual int64_t readSet(const uint8_t* block, int64_t size, int s)
    {
        return readRange(block, size, s, 0, paramsPerSet_ - 1, 1);
    }
    virtual void setLocked(bool locked) { locked_ = locked; }
    virtual void buildRows();
    // Writes a string object at `words`; returns the words written.
    virtual int64_t writeStringObject(uint8_t* words, const Parameter_c& p) const;
    // Reads a string object in either form from at most `availableWords`
    // words; returns the words consumed, or -1 when they would not fit.
    virtual int64_t readStringObject(const uint8_t* words, int64_t availableWords, Parameter_c& p);

    uint32_t getTypeCode() const { return typeCode_; }
    int getOrder() const { return order_; }
    int getSetCount() const { return setCount_; }
    int getParamsPerSet() const { return paramsPerSet_; }
    bool isValid() const { return valid_; }
    bool isLocked() const { return locked_; }
    Parameter_c* getParam(int s, int i) const;

    static void putWord(uint8_t* at, uint32_t w);
    static uint32_t getWord(const uint8_t* at);

protected:
    int64_t encodedSize(const Parameter_c& p) const;

private:
    bool isBadRange(int first, int last, int step) const;
    int clampIndex(int i) const;
    int clampSet(int s) const;

    uint32_t typeCode_;
    int32_t order_ = -1; // written as max(0, order)
    int32_t paramsPerSet_;
    int32_t setCount_;
    std::unique_ptr<Parameter_c[]> values_; // setCount_ rows of paramsPerSet_ parameters
    std::vector<Parameter_c*> rows_;        // first parameter of each row
    std::unique_ptr<ParaInfo[]> infos_;     // one declaration per column
    bool valid_ = false;
    bool declared_ = false;
    bool locked_ = false; // resets and reads change nothing while set
};
