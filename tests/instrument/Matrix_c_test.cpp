// The matrix base: which slots count as active as slots modulate each
// other's amounts, and the clean-up of slots that do nothing.
#include "instrument/Matrix_c.h"
#include "core/ParaSet_c.h"

#include <gtest/gtest.h>

#include <bitset>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

constexpr int kNote = 0;
constexpr int kLfo = 12;
constexpr int kPitch = 0;
constexpr int kVolume = 9;
constexpr int kAmountOf0 = 150; // the amount of slot 0; slot k is 150 + k
// The 24 amounts take the ids 150 to 173, so this is the first id behind them and must be treated
// as an ordinary destination.
constexpr int kArpGate = 174;

// Slots as plain numbers: source and destination ids, the amount's integer.
class SlotMatrix : public Matrix_c
{
public:
    // The parameters are declared in this body because a virtual call from the base constructor
    // would not reach the override below. By now holder_ is initialized too, and activate() finds
    // the rows in place.
    SlotMatrix() : Matrix_c(24, kAmountOf0)
    {
        declareParameters(holder_, 1);
        activate();
    }

    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, kParamCount);
        Parameter_c* r = paraSet_->getRow(0);
        r[kVersion].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
        r[kFileIo].defineNumeric("File IO", "", 0.0f, 2, 5, 0, 2);
        for (int i = 0; i < kSlots; ++i)
        {
            r[kFirstSource + i].defineNumeric("Mod Source", "", 0.0f, -1, 37, 0, -1);
            // Amounts are whole numbers with four decimals, so -10000 to 10000 stands for -1.0 to
            // 1.0. For sources and destinations -1 means none, which leaves id 0 free for a real
            // one.
            r[kFirstAmount + i].defineNumeric("Mod.Amount", "", 0.0f, -10000, 10000, 4, 0);
            r[kFirstDestination + i].defineNumeric("Mod Dest", "", 0.0f, -1, 200, 0, -1);
        }
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
        takeRow();
    }

    // Writes a slot through setInt, as any other parameter change, so the active flags have to
    // keep up with three separate writes. The cast cuts towards zero: -0.25 becomes -2500.
    void slot(int i, int source, double amount, int destination)
    {
        setInt(0, kFirstSource + i, source);
        setInt(0, kFirstAmount + i, static_cast<int>(amount * 10000.0));
        setInt(0, kFirstDestination + i, destination);
    }

    // Collects the flags of all slots into one value, so a test also notices slots that are active
    // when they should not be.
    std::bitset<kSlots> active() const
    {
        std::bitset<kSlots> a;
        for (int i = 0; i < kSlots; ++i)
            a[i] = isSlotActive(i);
        return a;
    }

private:
    ParaSet_c* holder_ = nullptr;
};

struct Slot
{
    int index, source;
    double amount;
    int destination;
};

std::bitset<24> slots(std::initializer_list<int> list)
{
    std::bitset<24> b;
    for (int i : list)
        b[i] = true;
    return b;
}

struct ActiveCase
{
    const char* name;
    std::vector<Slot> slots;
    std::bitset<24> active;
};

TEST(Matrix_c, ActiveSlotsFollowAmountChains)
{
    // A slot is active when it has a source, an amount that is not 0 or is modulated by an active
    // slot, and a destination whose chain ends outside the amounts. In the deep chain slot 3 wakes
    // slot 1 through id 151, and slot 1 then wakes slot 0. Slots in a loop stay inactive despite
    // their amounts of 0.5, as does a slot that feeds the loop.
    const ActiveCase cases[] = {
        {"amount 0 alone", {{0, kNote, 0.0, kPitch}}, {}},
        {"plain slot", {{0, kNote, 0.5, kPitch}}, slots({0})},
        {"no source", {{0, -1, 0.5, kPitch}}, {}},
        {"no destination", {{0, kLfo, 0.5, -1}}, {}},
        {"amount 0 woken by a live slot",
         {{0, kNote, 0.0, kPitch}, {1, kLfo, 0.5, kAmountOf0}},
         slots({0, 1})},
        {"sourceless modulator wakes nothing",
         {{0, kNote, 0.0, kPitch}, {1, -1, 0.5, kAmountOf0}},
         {}},
        {"chain of zeros stays asleep", {{0, kNote, 0.0, kPitch}, {1, kLfo, 0.0, kAmountOf0}}, {}},
        {"deep chain wakes every link",
         {{0, kNote, 0.0, kPitch}, {1, kLfo, 0.0, kAmountOf0}, {3, kLfo, 0.3, kAmountOf0 + 1}},
         slots({0, 1, 3})},
        {"last amount id",
         {{23, kNote, 0.0, kVolume}, {0, kLfo, 0.5, kAmountOf0 + 23}},
         slots({0, 23})},
        {"id after the amounts is a plain destination", {{4, kLfo, 0.5, kArpGate}}, slots({4})},
        {"mutual loop", {{0, kLfo, 0.5, kAmountOf0 + 1}, {1, kLfo, 0.5, kAmountOf0}}, {}},
        {"own amount", {{2, kLfo, 0.5, kAmountOf0 + 2}}, {}},
        {"feeding a loop",
         {{0, kLfo, 0.5, kAmountOf0 + 1}, {1, kLfo, 0.5, kAmountOf0}, {2, kNote, 0.5, kAmountOf0}},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new matrix for each case, since slots left from the case before could wake or block
        // others.
        SlotMatrix m;
        for (const Slot& s : c.slots)
            m.slot(s.index, s.source, s.amount, s.destination);
        EXPECT_EQ(m.active(), c.active);
    }
}

TEST(Matrix_c, FlagsFollowEveryChangeAndClampTheSlot)
{
    SlotMatrix m;
    m.slot(0, kNote, 0.0, kPitch);
    m.slot(1, kLfo, 0.5, kAmountOf0);
    m.slot(23, kLfo, 0.5, kVolume);
    EXPECT_TRUE(m.isSlotActive(0));
    EXPECT_TRUE(m.isAmountModulated(0));
    EXPECT_TRUE(m.isSlotActive(-5)); // reads slot 0
    EXPECT_TRUE(m.isSlotActive(99)); // reads slot 23

    // Only slot 1 is written, yet slot 0 must change as well: its own amount is 0 and it lived on
    // the modulation alone.
    m.setInt(0, Matrix_c::kFirstAmount + 1, 0); // the modulator falls silent
    EXPECT_FALSE(m.isSlotActive(0));
    EXPECT_FALSE(m.isAmountModulated(0));
    EXPECT_FALSE(m.isSlotActive(-5));
}

TEST(Matrix_c, DestinationValidityFollowsTheChain)
{
    // Slots 0 and 1 modulate each other's amounts and form a loop, while slot 2 ends at a real
    // destination. The second argument is the depth already walked; its limit is what ends the
    // search in a loop.
    SlotMatrix m;
    m.slot(0, kLfo, 0.5, kAmountOf0 + 1);
    m.slot(1, kLfo, 0.5, kAmountOf0);
    m.slot(2, kLfo, 0.5, kPitch);
    EXPECT_TRUE(m.isDestinationValid(kVolume, 0));
    EXPECT_TRUE(m.isDestinationValid(kAmountOf0 + 2, 0));
    EXPECT_FALSE(m.isDestinationValid(kAmountOf0 + 2, 24)); // depth beyond 23
    EXPECT_FALSE(m.isDestinationValid(-1, 0));
    EXPECT_FALSE(m.isDestinationValid(kAmountOf0, 0));     // the loop never ends
    EXPECT_FALSE(m.isDestinationValid(kAmountOf0 + 3, 0)); // slot 3 has no destination
}

TEST(Matrix_c, CleanKeepsModulatedAmountsAndClearsSlotsThatDoNothing)
{
    SlotMatrix m;
    m.slot(0, kNote, 0.0, kPitch);    // amount 0 but modulated by slot 1: kept
    m.slot(1, kLfo, 0.5, kAmountOf0); // complete: kept
    m.slot(2, kNote, 0.0, kVolume);   // amount 0, nobody modulates it: cleared
    m.slot(3, -1, 0.5, kVolume);      // no source: cleared
    m.slot(4, kLfo, 0.5, -1);         // no destination: cleared
    m.slot(5, kLfo, -0.25, kVolume);  // complete: kept
    // Slot 7 has amount 0 and is kept only because slot 6 points at it, although slot 6 itself is
    // cleared. Slot 7 must therefore be judged while slot 6's destination still stands.
    m.slot(6, kLfo, 0.0,
           kAmountOf0 + 7); // amount 0 modulating slot 7's amount: cleared, slot 7 kept
    m.slot(7, kNote, 0.0, kVolume);
    m.clean(0);

    // Reads a slot back as source, amount and destination, so that one comparison covers all
    // three.
    auto slot = [&m](int i)
    {
        return std::vector<int>{m.getInt(0, Matrix_c::kFirstSource + i),
                                m.getInt(0, Matrix_c::kFirstAmount + i),
                                m.getInt(0, Matrix_c::kFirstDestination + i)};
    };
    // The same three values that a slot holds after a reset.
    const std::vector<int> cleared{-1, 0, -1};
    EXPECT_EQ(slot(0), (std::vector<int>{kNote, 0, kPitch}));
    EXPECT_EQ(slot(1), (std::vector<int>{kLfo, 5000, kAmountOf0}));
    EXPECT_EQ(slot(2), cleared);
    EXPECT_EQ(slot(3), cleared);
    EXPECT_EQ(slot(4), cleared);
    EXPECT_EQ(slot(5), (std::vector<int>{kLfo, -2500, kVolume}));
    EXPECT_EQ(slot(6), cleared);
    EXPECT_EQ(slot(7), (std::vector<int>{kNote, 0, kVolume}));
    // Kept and active are different things: slot 7 survives the clean-up, but with amount 0 and no
    // modulator left it stays inactive.
    EXPECT_EQ(m.active(), slots({0, 1, 5}));
}

} // namespace
