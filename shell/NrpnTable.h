// The NRPN decoder: turns the controller sequences of MIDI non-registered
// parameter numbers (99 and 98 for the number, 6 and 38 for the data) into one
// report carrying the parameter number and its value, per MIDI channel. A
// sequence goes stale when no data entry follows its last number controller
// within a second. After a report the number stays, so a later data entry on
// the channel reports the same number again. Used on the MIDI thread only.
#pragma once

#include <cstdint>

class NrpnTable
{
public:
    static constexpr int kChannels = 16;
    static constexpr int kStaleMs = 1000;
    static constexpr int kMaxNumber = 16383;

    NrpnTable() { init(); }

    void init();
    // Returns true when a complete NRPN value is reported; controller then
    // holds the NRPN number (0..16383) and value the data.
    bool decode(int channel, int& controller, int& value);
    // The same at a given millisecond clock value.
    bool decodeAt(int channel, int& controller, int& value, uint32_t nowMs);

private:
    int32_t numberHigh_[kChannels]; // controller 99 value, -1 when none was received
    int32_t numberLow_[kChannels];  // controller 98 value, -1 when none was received
    int64_t openedMs_[kChannels];   // clock of the last 99 or 98, -1 when no sequence is open
    int32_t dataHigh_[kChannels];   // last controller 6 value
};
