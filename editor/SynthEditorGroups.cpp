// Control groups: alternative named views sharing one place in a container,
// the one shown picked by the integer value of a parameter.
#include "editor/SynthEditor_c.h"

#include "platform/gui/CFrame.h"
#include "shell/Synth.h"

#include <algorithm>

namespace
{
// Rows that fight over one container would otherwise swap members forever.
constexpr int kMaxGroupPasses = 64;
} // namespace

// Groups are stored in call order, and updateControlGroups walks them in that order on each pass.
void SynthEditor_c::addControlGroup(int parameter, int containerTag,
                                    std::span<const int> memberTags)
{
    if (groupCount >= kMaxGroups) return;
    groups[groupCount].set(parameter, containerTag, memberTags);
    ++groupCount;
}

// The parameter only decides whether there is work. Once one group uses it, all groups are
// evaluated again, because a shown member may hold the container of another group. Off the
// user-interface side the request is stored, and runDeferredWork repeats the call from idle.
void SynthEditor_c::updateControlGroups(int parameter)
{
    if (!synth || !controlsBuilt) return;
    if (!onUiSide())
    {
        if (parameter == -1)
            deferredGroups.requestFull();
        else
            deferredGroups.add(parameter);
        return;
    }
    if (parameter != -1 &&
        std::none_of(groups, groups + groupCount,
                     [&](const ControlGroup_c& g) { return g.getParameter() == parameter; }))
        return;
    bool anyChanged = false;
    // One pass may not be enough: a container attached late in a pass can make a group earlier in
    // the table selectable. controlsBuilt is tested again because the hook below may tear the
    // layout down.
    for (int pass = 0; pass < kMaxGroupPasses && controlsBuilt; ++pass)
    {
        bool changed = false;
        for (int i = 0; i < groupCount; ++i)
        {
            const int q = groups[i].getParameter();
            if (q <= 0) continue;
            // Members count from the parameter's minimum: with minimum 1, value 3 gives index 2,
            // the third member.
            const int index = synth->parameterService().getParameterInt(q) -
                              synth->parameterService().getParameterMin(q);
            selectGroupFrame(getView(groups[i].getContainerTag()), groups[i].getMemberTags(), index,
                             changed);
        }
        if (!changed) break;
        anyChanged = true;
        onControlGroupsChanged();
    }
    // This host needs the window redrawn whole after a group change, and
    // nothing more after a pass that changed nothing.
    if (synth->hostIdentity().getHostKind() == kFruityHost)
    {
        if (anyChanged)
            refreshList.requestFull();
        else
            refreshList.cancelFull();
    }
}

void SynthEditor_c::attachOnTop(CModulFrameKb* container, VSTGUI::CView* child)
{
    VSTGUI::CView* parent = child->getParentView();
    if (parent && parent != container && parent->isContainer())
        static_cast<VSTGUI::CViewContainer*>(parent)->removeView(child, false);
    container->addView(child);
    child->setDirty(true);
}

void SynthEditor_c::selectGroupFrame(CModulFrameKb* container, const int* members, int index,
                                     bool& changed)
{
    // A negative first tag means an empty list. Leaving here guarantees n >= 1 below, which the
    // clamp needs for a valid range.
    if (!container || !members || members[0] < 0) return;
    int n = 0;
    while (n < ControlGroup_c::kMaxMembers && members[n] >= 0)
        ++n;
    // Values past the list show the last member: index 5 with three members becomes 2.
    index = std::clamp(index, 0, n - 1);
    CModulFrameKb* target = getView(members[index]);
    // Leaving changed alone when the right member is already shown is what lets the passes settle.
    if (target && container->isChild(target)) return;
    for (int i = 0; i < n; ++i)
    {
        CModulFrameKb* member = getView(members[i]);
        if (member && container->isChild(member))
        {
            container->removeView(member, false);
            changed = true;
            break;
        }
    }
    // A container outside the window gets no new member, though its old one has already been taken
    // out.
    if (target && frame && container->hasAncestor(frame))
    {
        attachOnTop(container, target);
        changed = true;
    }
}

// Brings the child to the top of the container. If the container is not in the window, the child
// ends up detached but still alive.
void SynthEditor_c::reattachFrame(int containerTag, int childTag)
{
    CModulFrameKb* container = getView(containerTag);
    CModulFrameKb* child = getView(childTag);
    if (!container || !child) return;
    if (container->isChild(child)) container->removeView(child, false);
    if (frame && container->hasAncestor(frame)) attachOnTop(container, child);
}
