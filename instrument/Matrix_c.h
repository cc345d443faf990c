// The framework's modulation matrix: a module of 24 slots, each a source, an
// amount and a destination held as parameters. It keeps the name lists the
// slots' list parameters show (two destination pages, so that a rebuilt list
// can take over from the one the parameters still point at), knows which
// destinations are the amounts of other slots, and keeps an "active" flag per
// slot.
//
// A slot is active when it has a source, its destination chain ends at a
// real destination, and its amount is not 0 or another active path modulates
// that amount. Chains that loop back on themselves never end, so their slots
// stay inactive.
//
// Parameter layout (declared by the product's matrix): 0 "Version",
// 1 "File IO", 2..25 "Mod Source", 26..49 "Mod.Amount" (shown value x 10000),
// 50..73 "Mod Dest"; -1 means no source or no destination.
#pragma once

#include "core/CodedEnuData_c.h"
#include "core/Part_c.h"

#include <array>
#include <atomic>
#include <cstdint>

class Matrix_c : public Part_c
{
public:
    static constexpr int kSlots = 24;
    static constexpr int kVersion = 0;
    static constexpr int kFileIo = 1;
    static constexpr int kFirstSource = 2;
    static constexpr int kFirstAmount = kFirstSource + kSlots;
    static constexpr int kFirstDestination = kFirstAmount + kSlots;
    static constexpr int kParamCount = kFirstDestination + kSlots;
    static constexpr int kNone = -1;

    Matrix_c(int amountDestinations, int firstAmountDestination);
    ~Matrix_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override = 0;
    uint32_t getTypeId() const override { return makeTypeCode("PMX0"); }
    void onParamChanged(int set, int parameter) override;

    // The name under which module presets and the clipboard handle the matrix.
    virtual const char* moduleName() const { return "Modulation_Matrix"; }
    // Clears the slots of `set` that do nothing, keeping amount-0 slots whose
    // amount another slot modulates.
    virtual void clean(int set);
    // The slot is clamped to 0..23.
    virtual bool isSlotActive(int slot) const;
    // True when the destination, followed through slot amounts, ends at a
    // destination that is not a slot amount within 24 hops.
    virtual bool isDestinationValid(int destination, int depth) const;
    virtual void updateActiveSlots();
    // Sets source -1, amount 0, destination -1 on every slot in
    // [firstSlot, endSlot) of `set` without a source or a destination, or with
    // amount 0 and its keep flag clear.
    virtual void clearIncompleteSlots(int set, int firstSlot, int endSlot, const bool* keep);

    bool isAmountModulated(int slot) const;
    int getFirstAmountDestination() const { return firstAmountId_; }
    int getAmountDestinationCount() const { return amountIdCount_; }
    int getCurrentPage() const { return currentPage_; }
    const CodedEnuData_c& getDestinationNames() const { return pages_[currentPage_]; }
    const CodedEnuData_c& getSourceNames() const { return sources_; }

protected:
    // The slot whose amount `destination` is, or -1.
    int amountSlotOf(int destination) const;
    // The row of set 0, taken when the parameters are declared.
    void takeRow();

    CodedEnuData_c pages_[2];
    int currentPage_ = 0;
    CodedEnuData_c sources_;
    const int amountIdCount_;
    const int firstAmountId_;
    // Written on whichever thread changes a parameter (a learned controller
    // changes them on the audio thread), read by the voices at note start.
    std::array<std::atomic<uint8_t>, kSlots> active_{};
    std::array<std::atomic<uint8_t>, kSlots> amountModulated_{};
    Parameter_c* row_ = nullptr;
};
