// Sleeping on a 32-bit word: a thread waits while the word holds a value it
// saw, and another thread that changed the word wakes it. The waking side
// never sleeps and never takes a lock, so the audio thread may wake; a wake
// made between the waiter's reading of the word and its sleep is never lost,
// because the kernel compares the word again before it puts the waiter to sleep.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace os
{

// Sleeps while word == expected, until woken, interrupted or the deadline (on
// the steady clock) passes; returns at once when the word differs. Callers
// look at the word again afterwards: a return says nothing about why.
void futexWaitUntil(std::atomic<uint32_t>& word, uint32_t expected,
                    std::chrono::steady_clock::time_point deadline);
// The same without a deadline.
void futexWait(std::atomic<uint32_t>& word, uint32_t expected);
// Wakes up to count threads sleeping on the word.
void futexWake(std::atomic<uint32_t>& word, int count);

} // namespace os
