// Root of the kit's objects: a reference count (an object starts with one
// reference, its creator's; the last forget deletes it) and the message
// entry through which timers and menus talk to their owners.
#pragma once

#include <atomic>
#include <cstdint>

namespace VSTGUI
{

enum CMessageResult
{
    kMessageUnknown = 0,
    kMessageNotified = 1,
};

// Sent by a CVSTGUITimer to its owner; compare by address.
inline constexpr char kMsgTimer[] = "timer fired";

class CBaseObject
{
public:
    CBaseObject() = default;
    virtual ~CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    void remember() { references.fetch_add(1, std::memory_order_relaxed); }
    void forget()
    {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int32_t getNbReference() const { return references.load(std::memory_order_relaxed); }

    virtual CMessageResult notify(CBaseObject* sender, const char* message)
    {
        (void)sender;
        (void)message;
        return kMessageUnknown;
    }

private:
    // Shared bitmaps are remembered and forgotten by several editors.
    std::atomic<int32_t> references{1};
};

} // namespace VSTGUI
