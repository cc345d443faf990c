// One control group: a parameter whose integer value picks which of up to 22
// alternative views is shown in one container. Views are named by their
// editor view tags; the member list ends at the first negative tag. A free
// row has parameter -1; the first definition of a row wins.
#pragma once

#include <span>

class ControlGroup_c
{
public:
    static constexpr int kMaxMembers = 22;

    ControlGroup_c() { reset(); }

    void reset();
    // Fills a free row; tags beyond the 22nd are ignored, missing ones are -1.
    void set(int parameter, int containerTag, std::span<const int> memberTags);

    int getParameter() const { return parameter; }
    int getContainerTag() const { return containerTag; }
    const int* getMemberTags() const { return memberTags; }
    // Member tag i for i in 0..21, else -1.
    int getMemberTag(int i) const;
    // Members before the first negative tag, at most 22.
    int getMemberCount() const;

private:
    int parameter;    // global parameter index, -1 for a free row
    int containerTag; // view tag of the container
    int memberTags[kMaxMembers];
};
