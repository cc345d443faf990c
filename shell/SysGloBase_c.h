// A settings module whose one set lives in the registry store rather than in
// the bank: the set's tagged block is kept as hexadecimal text in the value
// "<product><set name>". The set is loaded before its first change is saved,
// and every change rewrites the whole value at once, so the stored settings
// always match what the editor shows. A change that arrives before the first
// load is replaced by the stored values.
#pragma once

#include "shell/Part_c.h"

#include <string>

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
    // Writes set 0 as hexadecimal text under the value name.
    void saveSettings();

    void onParamChanged(int set, int parameter) override;

    const std::string& getValueName() const { return valueName; }

protected:
    std::string valueName; // product name + set name, at most kMaxValueNameChars
    bool loaded = false;
};
