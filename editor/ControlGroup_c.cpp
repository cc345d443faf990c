/*
 * Keeps the tags of one row, which set() claims and only reset() frees for another definition.
 */
#include "editor/ControlGroup_c.h"

#include <cstddef>

void ControlGroup_c::reset()
{
    parameter = -1;
    containerTag = -1;
    for (int& tag : memberTags)
        tag = -1;
}

void ControlGroup_c::set(int newParameter, int newContainerTag, std::span<const int> tags)
{
    if (parameter != -1) return;
    parameter = newParameter;
    containerTag = newContainerTag;
    // Every slot is written, so tags {5, 9} leave 5, 9 and twenty times -1, and getMemberCount()
    // gives 2.
    for (int i = 0; i < kMaxMembers; ++i)
        memberTags[i] =
            static_cast<std::size_t>(i) < tags.size() ? tags[static_cast<std::size_t>(i)] : -1;
}

int ControlGroup_c::getMemberTag(int i) const
{
    return i >= 0 && i < kMaxMembers ? memberTags[i] : -1;
}

int ControlGroup_c::getMemberCount() const
{
    int n = 0;
    while (n < kMaxMembers && memberTags[n] >= 0)
        ++n;
    return n;
}
