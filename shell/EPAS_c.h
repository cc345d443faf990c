// One entry of the parameter map: binds a host-visible parameter index and
// name to the module and parameter that hold its value.
#pragma once

#include <optional>
#include <string>

class Part_c;

class EPAS_c
{
public:
    static constexpr int kMaxNameChars = 32;

    EPAS_c() = default;
    virtual ~EPAS_c() = default;

    // Nothing without a name. An empty name keeps the previous one; a longer
    // one keeps its first 32 characters. part = code % 1000 (sign of the code);
    // the entry switches parts when the code is below 1000.
    void set(int index, const char* name, bool display, int code, int selector, Part_c* owner,
             int paramIndex, bool readOnly);
    // set with a composed name handed over by the caller ("-" without one), code 0, selector 0.
    void setWithOwnedName(int index, std::optional<std::string> name, bool display, Part_c* owner,
                          int paramIndex, bool readOnly);
    void setOwner(Part_c* owner, int paramIndex)
    {
        owner_ = owner;
        paramIndex_ = paramIndex;
    }
    void setOwnerOnly(Part_c* owner) { owner_ = owner; }

    int getIndex() const { return index_; }
    const char* getName() const { return name_ ? name_->c_str() : nullptr; }
    bool getDisplay() const { return display_; }
    int getPart() const { return part_; }
    int getSelector() const { return selector_; }
    bool switchesPart() const { return switchesPart_; }
    Part_c* getOwner() const { return owner_; }
    int getParamIndex() const { return paramIndex_; }
    bool isReadOnly() const { return readOnly_; }

private:
    int index_ = 0;
    std::optional<std::string> name_; // 1..32 characters when present
    bool display_ = false;
    int part_ = 0;     // code % 1000
    int selector_ = 0; // index selector
    bool switchesPart_ = false;
    Part_c* owner_ = nullptr; // the module holding the value
    int paramIndex_ = 0;      // index in the owner's set
    bool readOnly_ = false;
};
