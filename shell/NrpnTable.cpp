/*
 * Collects a parameter number per channel from controllers 99 and 98, and answers data controllers
 * 6 and 38 by rewriting the caller's controller and value in place. Number controllers only store
 * state and return false. The open time guards against late data until a report clears it.
 */
#include "shell/NrpnTable.h"

#include "platform/os/Clock.h"

#include <algorithm>

void NrpnTable::init()
{
    for (int ch = 0; ch < kChannels; ++ch)
    {
        numberHigh_[ch] = -1;
        numberLow_[ch] = -1;
        openedMs_[ch] = -1;
        dataHigh_[ch] = 0;
    }
}

bool NrpnTable::decode(int channel, int& controller, int& value)
{
    return decodeAt(channel, controller, value, os::milliseconds());
}

bool NrpnTable::decodeAt(int ch, int& controller, int& value, uint32_t nowMs)
{
    if (ch < 0 || ch >= kChannels) return false;
    if (controller == 99)
    {
        numberHigh_[ch] = value;
        openedMs_[ch] = nowMs;
    }
    else if (controller == 98)
    {
        numberLow_[ch] = value;
        openedMs_[ch] = nowMs;
    }
    // A number received at 5000 ms accepts data at 5999 and refuses it from 6000 on, until a new
    // 99 or 98 restarts the clock.
    if (openedMs_[ch] != -1 &&
        os::msDifference(nowMs, static_cast<uint32_t>(openedMs_[ch])) >= kStaleMs)
        return false;
    const bool numberKnown = numberHigh_[ch] >= 0 && numberLow_[ch] >= 0;
    const int64_t number = numberLow_[ch] + 128 * static_cast<int64_t>(numberHigh_[ch]);
    if (controller == 6 && numberKnown)
    {
        controller = static_cast<int>(std::clamp<int64_t>(number, 0, kMaxNumber));
        dataHigh_[ch] = value;
        openedMs_[ch] = -1;
        value = std::clamp(value, 0, 127);
        return true;
    }
    if (controller == 38 && numberKnown)
    {
        controller = static_cast<int>(std::clamp<int64_t>(number, 0, kMaxNumber));
        // Controller 6 with 64 reports 64 and is kept, so a following 38 with 5 reports 5 + 128 *
        // 64 = 8197.
        const int64_t data = value + 128 * static_cast<int64_t>(dataHigh_[ch]);
        openedMs_[ch] = -1;
        value = static_cast<int>(std::clamp<int64_t>(data, 0, kMaxNumber));
        return true;
    }
    return false;
}
