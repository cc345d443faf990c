// Note values: unset state, the note-on and validity ranges, clamps, and the
// channel that NoteC_c adds to every check except equality.
#include "instrument/NoteC_c.h"

#include <gtest/gtest.h>

TEST(Note, DefaultIsUnsetAndResetReturnsThere)
{
    // All three fields use -1 for unset, since 0 is a legal key, velocity and channel.
    NoteC_c n;
    EXPECT_EQ(n.key, -1);
    EXPECT_EQ(n.velocity, -1);
    EXPECT_EQ(n.channel, -1);
    EXPECT_FALSE(n.isNoteOn());
    EXPECT_FALSE(n.isValid());

    n.set(60, 100, 3);
    EXPECT_TRUE(n.isNoteOn());
    n.reset();
    EXPECT_EQ(n.key, -1);
    EXPECT_EQ(n.velocity, -1);
    EXPECT_EQ(n.channel, -1);
    EXPECT_FALSE(n.isValid());
}

TEST(Note, PlainNoteSetChangesNothing)
{
    Note_c n;
    // Through the base class this call stores nothing, while setKeyVelocity below does. Code that
    // holds a plain Note_c must use the latter.
    n.set(60, 100, 0);
    EXPECT_EQ(n.key, -1);
    EXPECT_EQ(n.velocity, -1);

    n.setKeyVelocity(200, -3); // stores, then clamps
    EXPECT_EQ(n.key, 127);
    EXPECT_EQ(n.velocity, 0);
}

TEST(Note, ClampNoteOnLiftsVelocityZeroButClampKeepsIt)
{
    // The input, whether it already counts as a note-on, and what clamp and validateNoteOn make of
    // it.
    struct Case
    {
        int key, velocity, channel;
        bool noteOn;
        int clampedVelocity, noteOnVelocity, clampedChannel;
    };
    const Case cases[] = {
        {60, 0, 0, false, 0, 1, 0},         {60, 200, 0, false, 127, 127, 0},
        {60, 100, 16, false, 100, 100, 15}, {-5, 1, -2, false, 1, 1, 0},
        {127, 127, 15, true, 127, 127, 15},
    };
    for (const Case& c : cases)
    {
        NoteC_c n;
        // The fields are written directly because set() would clamp them before the checks see
        // them.
        n.key = c.key;
        n.velocity = c.velocity;
        n.channel = c.channel;
        EXPECT_EQ(n.isNoteOn(), c.noteOn) << c.key << "/" << c.velocity << "/" << c.channel;
        NoteC_c a = n;
        a.clamp();
        EXPECT_EQ(a.velocity, c.clampedVelocity);
        EXPECT_EQ(a.channel, c.clampedChannel);
        EXPECT_TRUE(a.isValid());
        NoteC_c b = n;
        // Velocity 0 is valid but is no note-on, so this call lifts it to 1 where clamp leaves 0.
        // Both limit the channel to 0 to 15.
        b.validateNoteOn();
        EXPECT_EQ(b.velocity, c.noteOnVelocity);
        EXPECT_TRUE(b.isNoteOn());
    }
}

TEST(Note, ChannelSixteenIsInvalidAndSetClampsIt)
{
    NoteC_c n;
    n.key = 60;
    n.velocity = 100;
    n.channel = 16;
    EXPECT_FALSE(n.isValid());
    n.set(60, 100, 16);
    EXPECT_EQ(n.channel, 15);
    EXPECT_TRUE(n.isValid());

    n.setKeyVelocity(61, 90); // the channel stays
    EXPECT_EQ(n.channel, 15);
}

TEST(Note, EqualsIgnoresChannel)
{
    NoteC_c a, b, c;
    a.set(60, 100, 0);
    b.set(60, 100, 9);
    c.set(60, 99, 0);
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(c));
    // Through the base interface too.
    const Note_c& base = b;
    // The channels differ, 9 against 0, and the notes still compare as equal.
    EXPECT_TRUE(base.equals(a));
}
