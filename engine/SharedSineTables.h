// The process-wide sine tables every wave object adds together: table k
// (k = 1..256) holds exactly k cycles over 2048 samples, written out twice in
// a row so that a read shifted by up to one period needs no wrap. The first holder builds them and
// the last one frees them; oscillators never touch them, only table builders on the user-interface
// thread do.
#pragma once

#include <cstddef>

class SharedSineTables
{
public:
    static constexpr int kTables = 256;
    static constexpr int kLength = 2048;
    static constexpr int kStride = 2 * kLength; // floats per table: two periods

    // Counts one more holder; the first builds the tables. Answers whether
    // every table exists.
    static bool acquire();
    // Counts one holder less; the last frees the tables.
    static void release();
    // Table k (1..256), or null while the tables do not exist.
    static const float* table(int k);
    static int holders();
    static std::size_t bytesHeld();
};
