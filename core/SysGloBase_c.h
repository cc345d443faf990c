// A settings module whose one set lives in the registry store rather than in
// the bank: the set's tagged block is kept as hexadecimal text in the value
// "<product><set name>". The set is loaded before its first change is saved,
// and every change is stored at once. A change that arrives before the first
// load is replaced by the stored values. Instances share the value: a write
// reads it again and puts only this instance's changes since its last write
// over it, so each keeps the others' changes; the block's layout is the same.
#pragma once

#include "core/Part_c.h"

#include <memory>
#include <string>
#include <vector>

class SysGloBase_c : public Part_c
{
public:
    static constexpr size_t kMaxValueNameChars = 326;

    SysGloBase_c(const char* productName, const char* setName);

    // Reads the stored block into set 0 once; true when a non-empty block was
    // read. A missing value keeps the declared defaults; either way the set
    // counts as loaded afterwards.
    virtual bool loadSettings();
    bool isLoaded() const { return loaded; }
    // Writes set 0 as hexadecimal text under the value name: the stored block
    // with the parameters marked changed taken from this set (all of them when
    // nothing is marked or nothing is stored).
    void saveSettings();
    void markChanged(int parameter); // -1: the whole set

    void onParamChanged(int set, int parameter) override;

    const std::string& getValueName() const { return valueName; }

protected:
    // An unattached module of the same kind with its own declared set, to
    // merge the stored block in; null where none can be made.
    virtual std::unique_ptr<SysGloBase_c> makeScratch() const { return nullptr; }

    std::string valueName; // product name + set name, at most kMaxValueNameChars
    bool loaded = false;

private:
    std::vector<bool> changed; // by parameter, since the last write
    bool wholeSetChanged = false;
};
