/*
 * Builds the editor's option menus: plain lists of a parameter's values, lists with submenus,
 * menus that draw their own face, and menus that post commands. A parameter's names arrive as one
 * string of fixed-width cells; setEnumeration stores it, fill cuts it into entries, and entry
 * numbers count from 0 at the parameter's minimum. CMenuWithSub gathers neighbouring entries with
 * the same text before a '$' into submenus and keeps tables linking entry, menu, position and
 * value. Those tables must be reset before each fill, and its rebuild and draw take the same lock.
 */
#include "editor/CMenuKb.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cstring>

using namespace VSTGUI;

// ---- CMenuBase

CMenuBase::CMenuBase(const CRect& size, CControlListener* listener, int32_t tag,
                     CBitmap* background, CBitmap* clickBackground, int32_t style)
    : COptionMenu(size, listener, tag, background, clickBackground, style), menuListener(listener),
      menuBackground(background)
{
    if (!background) setTransparency(true);
}

// The sign of width picks the edge: 12 sets a strip 12 pixels wide on the left, -12 one on the
// right, and 0 changes just the owner. Both edges share that owner, so the latest call decides it
// for both.
void CMenuBase::setEdgeCommands(Synth* newOwner, int32_t width, int32_t command, int32_t value)
{
    edgeOwner = newOwner;
    if (width > 0)
    {
        leftWidth = width;
        leftCommand = command;
        leftValue = value;
    }
    else if (width < 0)
    {
        rightWidth = -width;
        rightCommand = command;
        rightValue = value;
    }
}

CMouseEventResult CMenuBase::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The listener may be a plain kit listener, which has no controlTouched, hence the cast. It
    // hears of the press before the edges are tested, so edge presses reach it too.
    if (auto* kb = dynamic_cast<CControlListenerKb*>(menuListener))
        kb->controlTouched(this, (buttons & kRButton) != 0);
    bool hitEdge = false;
    if (edgeOwner)
    {
        // A negative stored width switches the edge off. The two edges are tested separately, so
        // where wide strips overlap one press posts both commands.
        if (leftWidth >= 0 && where.x <= size.left + leftWidth)
        {
            edgeOwner->commandQueues().postIdleCommand(leftCommand, leftValue, -1, nullptr, nullptr,
                                                       CommandQueues::kPushAppend);
            hitEdge = true;
        }
        if (rightWidth >= 0 && where.x >= size.right - rightWidth)
        {
            edgeOwner->commandQueues().postIdleCommand(rightCommand, rightValue, -1, nullptr,
                                                       nullptr, CommandQueues::kPushAppend);
            hitEdge = true;
        }
    }
    // A press on an edge posts its command instead of opening the menu.
    if (!hitEdge)
    {
        // Stored before the base class handles the press, so it is already current for whatever
        // runs during that call.
        openedWithRightButton = (buttons & kRButton) != 0;
        COptionMenu::onMouseDown(where, buttons);
    }
    if (isDirty()) invalid();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---- CMenuSimple

int32_t trimTrailingBlanks(char* text)
{
    // Returns the index of the last character kept: "Saw" with two blanks after it gives 2, while
    // a null, empty or all-blank text gives -1.
    if (!text) return -1;
    int32_t last = static_cast<int32_t>(std::strlen(text)) - 1;
    while (last >= 0 && text[last] == ' ')
        text[last--] = '\0';
    return last;
}

CMenuSimple::CMenuSimple(const CRect& size, CControlListener* listener, int32_t tag, Synth* owner,
                         const CColor& fontColour, bool showText, CBitmap* background,
                         CBitmap* clickBackground, int32_t style, bool fillNow, int32_t alignment)
    : CMenuBase(size, listener, tag, background, clickBackground, style), owner(owner),
      showText(showText)
{
    // Without an owner there is no parameter to read, so enumeration, font and entries are left
    // for the caller to set.
    if (!owner) return;
    // The declared width is a 16-bit field, sign-extended.
    setEnumeration(owner->parameterService().getParameterMin(tag),
                   owner->parameterService().getParameterMax(tag),
                   static_cast<int16_t>(owner->parameterService().getParameterWidth(tag)),
                   owner->parameterService().getParameterNames(tag));
    COptionMenu::setFont(kNormalFont);
    COptionMenu::setFontColor(fontColour);
    COptionMenu::setHoriAlign(static_cast<CHoriTxtAlign>(alignment));
    // A derived class with its own fill passes false and fills in its own constructor, because a
    // virtual call made here still reaches this class's version.
    if (fillNow) fill();
}

void CMenuSimple::setEnumeration(int32_t minimum, int32_t maximum, int32_t width, const char* texts)
{
    min = minimum;
    max = maximum;
    cellWidth = width;
    // Kept apart from the string because null texts and empty texts both leave names empty, and
    // usable refuses just the null case.
    hasNames = texts != nullptr;
    names = texts ? texts : "";
    valueWithoutOwner = minimum;
}

bool CMenuSimple::usable() const
{
    // The upper bound leaves room for the closing zero in entryText's buffer of kMaxCell
    // characters.
    return hasNames && cellWidth >= 1 && cellWidth < kMaxCell;
}

int32_t CMenuSimple::currentInt() const
{
    return owner ? owner->parameterService().getParameterInt(tag) : valueWithoutOwner;
}

void CMenuSimple::setNormalized(float x)
{
    // The 0.1 lifts a product that rounding left just under a whole number: a span of 10 at 0.3
    // gives about 3.1, meaning entry 3.
    COptionMenu::setValue(static_cast<float>(max - min) * x + 0.1f);
}

float CMenuSimple::getValue() const
{
    // A range of a single value has no span to divide by.
    if (min >= max) return 0.0f;
    return static_cast<float>(getCurrent()) / static_cast<float>(max - min);
}

std::string CMenuSimple::entryText(int32_t entry, int32_t charOffset) const
{
    if (!usable() || entry < 0 || entry > max - min || charOffset < 0) return {};
    char buffer[kMaxCell];
    // With cells 8 wide, entry 3 at offset 2 starts at character 26 and reads at most 6
    // characters, up to the cell's end.
    const size_t start = static_cast<size_t>(entry) * static_cast<size_t>(cellWidth) +
                         static_cast<size_t>(charOffset);
    size_t length = 0;
    const size_t wanted = charOffset < cellWidth ? static_cast<size_t>(cellWidth - charOffset) : 0;
    // The texts may end early: a cell reads no further than they go.
    while (length < wanted && start + length < names.size() && names[start + length] != '\0')
    {
        buffer[length] = names[start + length];
        ++length;
    }
    buffer[length] = '\0';
    // Blanks go first, then the first '$' becomes a space, so "Lead$Saw" reads "Lead Saw" in a
    // flat list.
    trimTrailingBlanks(buffer);
    if (char* dollar = std::strchr(buffer, '$')) *dollar = ' ';
    return buffer;
}

void CMenuSimple::addItemText(COptionMenu* menu, int32_t entry, int32_t position,
                              int32_t charOffset)
{
    if (!menu || entry < 0 || position < 0 || entry > max - min) return;
    menu->addEntry(entryText(entry, charOffset).c_str(), position);
}

void CMenuSimple::addItem(COptionMenu* menu, int32_t entry, int32_t position)
{
    addItemText(menu, entry, position, 0);
}

void CMenuSimple::fill()
{
    // An unusable enumeration leaves the present entries in place.
    if (!usable()) return;
    removeAllEntry();
    const int32_t v = currentInt();
    for (int32_t e = 0; e <= max - min; ++e)
        addItem(this, e, e);
    // The parameter's value becomes an entry by taking off the minimum: value 1 with minimum -2 is
    // entry 3.
    setCurrent(v - min);
    checkEntryAlone(v - min);
}

void CMenuSimple::draw(CDrawContext* context)
{
    // The dirty flag is cleared below even when the text is hidden, as nothing else is drawn here.
    if (showText) COptionMenu::draw(context);
    setDirty(false);
}

// ---- CSubMenuKb

CSubMenuKb::CSubMenuKb(const CRect& size, CControlListener* listener, int32_t tag,
                       CBitmap* background, CBitmap* clickBackground, const CColor& fontColour,
                       int32_t style, int32_t first, int32_t span)
    : CMenuBase(size, listener, tag, background, clickBackground, style), span(span)
{
    firstEntry = first;
    COptionMenu::setFont(kNormalFont);
    COptionMenu::setFontColor(fontColour);
}

float CSubMenuKb::getValue() const
{
    if (span <= 0) return 0.0f;
    // The result is on the parent's scale, not the submenu's: current 2 in a submenu starting at
    // entry 4, with span 12, gives 6 / 12 = 0.5. A negative current counts as the first entry.
    return static_cast<float>(std::max(getCurrent(), 0) + firstEntry) / static_cast<float>(span);
}

// ---- CMenuWithSub

CMenuWithSub::CMenuWithSub(const CRect& size, CControlListener* listener, int32_t tag, Synth* owner,
                           const CColor& fontColour, bool showText, CBitmap* background,
                           CBitmap* clickBackground, int32_t style, bool stripPrefix,
                           int32_t alignment)
    : CMenuSimple(size, listener, tag, owner, fontColour, showText, background, clickBackground,
                  style & ~1024, false, alignment),
      fontColour(fontColour), stripPrefix(stripPrefix)
{
    // The base was told not to fill, so the tables can be set up before fill writes to them.
    resetTables();
    selectedEntry = 0;
    COptionMenu::setHoriAlign(static_cast<CHoriTxtAlign>(alignment));
    fill();
}

CMenuWithSub::~CMenuWithSub()
{
    // The entries that refer to the submenus go before the submenus are released.
    removeAllEntry();
    dropSubMenus();
}

void CMenuWithSub::dropSubMenus()
{
    for (CSubMenuKb*& sub : submenus)
    {
        if (sub) sub->forget();
        // Clearing the slot keeps a later call from releasing the same submenu twice.
        sub = nullptr;
    }
}

void CMenuWithSub::resetTables()
{
    std::fill(std::begin(submenus), std::end(submenus), nullptr);
    // Unfilled entries point at this menu, so a menu pointer alone does not prove an entry is
    // listed; its position of -1 shows that it has no place at the top level.
    std::fill(std::begin(menuOfEntry), std::end(menuOfEntry), this);
    // Real values start at 0, so -1 marks a position without one; getValue relies on this for
    // positions that hold a submenu.
    std::fill(std::begin(valueOfPosition), std::end(valueOfPosition), -1.0f);
    std::fill(std::begin(positionOfEntry), std::end(positionOfEntry), -1);
    topCount = 0;
    subCount = 0;
}

COptionMenu* CMenuWithSub::menuOf(int32_t entry) const
{
    return entry >= 0 && entry < kMaxEntries ? menuOfEntry[entry] : nullptr;
}

int32_t CMenuWithSub::positionOf(int32_t entry) const
{
    return entry >= 0 && entry < kMaxEntries ? positionOfEntry[entry] : -1;
}

int32_t CMenuWithSub::prefixLength(int32_t entry) const
{
    if (!usable() || entry < 0) return 0;
    const size_t start = static_cast<size_t>(entry) * static_cast<size_t>(cellWidth);
    if (start >= names.size()) return 0;
    // In a cell holding "Lead$Saw" the '$' is 4 characters in, so the prefix length is 4. The
    // search runs on through the whole string, and a '$' more than a cell's width away belongs to
    // a later entry and counts as none.
    const size_t dollar = names.find('$', start);
    if (dollar == std::string::npos) return 0;
    const size_t distance = dollar - start;
    return distance > static_cast<size_t>(cellWidth) ? 0 : static_cast<int32_t>(distance);
}

bool CMenuWithSub::sameGroup(int32_t entry, int32_t count) const
{
    // The last entry has no follower to share a group with.
    if (entry + 1 >= count) return false;
    const int32_t length = prefixLength(entry);
    // An entry with no prefix, or with nothing before its '$', starts no group.
    if (length <= 0) return false;
    const size_t a = static_cast<size_t>(entry) * static_cast<size_t>(cellWidth);
    const size_t b = a + static_cast<size_t>(cellWidth);
    // The texts may end early, so the follower's prefix must lie wholly inside them before it is
    // compared.
    if (b + static_cast<size_t>(length) > names.size()) return false;
    return names.compare(a, static_cast<size_t>(length), names, b, static_cast<size_t>(length)) ==
           0;
}

const char* CMenuWithSub::setSubMenuTitle(int32_t index, int32_t entry, int32_t length)
{
    CSubMenuKb* sub = getSubMenuAt(index);
    if (!sub || length < 1) return nullptr;
    // Titles end within their 80 characters.
    const int32_t kept = std::min(length, CSubMenuKb::kTitleLength - 1);
    // The title is the group's shared prefix, copied from the cell of its first entry; the '$'
    // itself is left out.
    const size_t start = static_cast<size_t>(entry) * static_cast<size_t>(cellWidth);
    int32_t n = 0;
    while (n < kept && start + n < names.size())
    {
        sub->title[n] = names[start + n];
        ++n;
    }
    sub->title[n] = '\0';
    return sub->title;
}

void CMenuWithSub::addItemText(COptionMenu* menu, int32_t entry, int32_t position,
                               int32_t charOffset)
{
    // The base method makes the same test but cannot say that it refused, so it is repeated here
    // to keep the tables from recording an entry that was not added.
    if (!menu || entry < 0 || position < 0 || entry > max - min) return;
    CMenuSimple::addItemText(menu, entry, position, charOffset);
    if (entry >= kMaxEntries) return;
    menuOfEntry[entry] = menu;
    // An entry inside a submenu gets its menu recorded, but its position stays -1.
    if (menu == this && position < kMaxEntries)
    {
        // Positions and entries part ways after a group: if entries 0 to 2 form a submenu at
        // position 0, entry 3 sits at position 1, and with span 12 its value is 3 / 12 = 0.25.
        valueOfPosition[position] =
            min < max ? static_cast<float>(entry) / static_cast<float>(span()) : 0.0f;
        positionOfEntry[entry] = position;
    }
}

void CMenuWithSub::addItem(COptionMenu* menu, int32_t entry, int32_t position)
{
    addItemText(menu, entry, position, 0);
}

void CMenuWithSub::buildSubMenu(int32_t& cursor, int32_t count, int32_t length, bool strip)
{
    // This menu is the submenu's listener. The submenu gets the cursor as its first entry and the
    // parent's whole span, which lets its getValue answer on the parent's scale.
    auto* sub = new CSubMenuKb(size, static_cast<CControlListenerKb*>(this), tag, menuBackground,
                               getBgWhenClick(), fontColour, getStyle(), cursor, span());
    for (;;)
    {
        const int32_t f = cursor;
        if (f >= count) break;
        // Skips the prefix and its '$', so "Lead$Saw" is listed as "Saw".
        if (strip)
            addItemText(sub, f, f - sub->getFirstEntry(), length + 1);
        else
            addItem(sub, f, f - sub->getFirstEntry());
        // Tested before the cursor moves, because sameGroup compares an entry with its follower.
        // For a group of entries 2 to 4 the loop adds all three and leaves the cursor at 5.
        const bool more = sameGroup(cursor, count);
        ++cursor;
        if (!more) break;
    }
    if (subCount < kMaxGroups)
        submenus[subCount] = sub;
    else
        sub->forget();
}

void CMenuWithSub::addNext(int32_t& cursor, int32_t count)
{
    // Groups past the table's last slot are listed flat.
    if (cursor + 1 < count && subCount < kMaxGroups && sameGroup(cursor, count))
    {
        // Keeps the group's first entry, since buildSubMenu moves the cursor past the group and
        // the title is still to be read from there.
        const int32_t d = cursor;
        const int32_t length = prefixLength(d);
        buildSubMenu(cursor, count, length, stripPrefix);
        const char* title = setSubMenuTitle(subCount, d, length);
        addEntry(submenus[subCount], title ? title : "");
        // Raised last, as the title and the entry above both use the slot at the old count.
        ++subCount;
        // A submenu takes one top-level position however many entries it holds.
        ++topCount;
        return;
    }
    addItem(this, cursor, topCount);
    ++topCount;
    ++cursor;
}

// Expects fresh tables and does not reset them itself: the constructor and rebuild both call
// resetTables first.
void CMenuWithSub::fill()
{
    if (!usable()) return;
    removeAllEntry();
    const int32_t v = currentInt();
    // The tables hold 256 entries; an enumeration beyond them lists its first 256.
    const int32_t count = std::min(max - min + 1, kMaxEntries);
    int32_t cursor = 0;
    // Each addNext call moves the cursor by at least one entry, which ends the loop.
    while (cursor < count)
        addNext(cursor, count);
    selectEntry(v - min);
}

void CMenuWithSub::selectEntry(int32_t entry)
{
    // Stored even when no menu holds the entry; draw checks its range and getValue clamps it.
    selectedEntry = entry;
    COptionMenu* m = menuOf(entry);
    if (!m || entry > span()) return;
    // This menu is set by position, a submenu by the offset from its first entry: entry 6 in a
    // submenu starting at 4 is set to 2.001.
    if (m == this)
        COptionMenu::setValue(static_cast<float>(positionOfEntry[entry]) + 0.001f);
    else if (auto* sub = dynamic_cast<CSubMenuKb*>(m))
        sub->setValue(static_cast<float>(entry - sub->getFirstEntry()) + 0.001f);
}

void CMenuWithSub::setNormalized(float x)
{
    invalid();
    // The 0.1 makes up for rounding before truncation: span 12 at 0.25 gives 3.1, entry 3.
    if (min < max) selectEntry(static_cast<int32_t>(static_cast<float>(span()) * x + 0.1f));
}

float CMenuWithSub::getValue() const
{
    const int32_t position = getCurrent();
    // A position that holds a submenu has the value -1 and falls through to selectedEntry.
    if (position >= 0 && position < kMaxEntries && valueOfPosition[position] >= 0.0f)
        return valueOfPosition[position];
    // No entry of this level is current: the value as last set.
    if (min >= max) return 0.0f;
    return static_cast<float>(std::clamp(selectedEntry, 0, span())) / static_cast<float>(span());
}

void CMenuWithSub::setFont(CFontDesc* newFont)
{
    COptionMenu::setFont(newFont);
    // Entries of one group share a submenu, so it is given the same font once per entry. The bound
    // keeps the index inside the tables when the span exceeds them.
    for (int32_t e = 0; e <= std::min(span(), kMaxEntries - 1); ++e)
        if (menuOfEntry[e] && menuOfEntry[e] != this) menuOfEntry[e]->setFont(newFont);
}

void CMenuWithSub::setFontColor(const CColor& color)
{
    COptionMenu::setFontColor(color);
    for (int32_t e = 0; e <= std::min(span(), kMaxEntries - 1); ++e)
        if (menuOfEntry[e] && menuOfEntry[e] != this) menuOfEntry[e]->setFontColor(color);
}

void CMenuWithSub::setHoriAlign(CHoriTxtAlign align)
{
    COptionMenu::setHoriAlign(align);
    for (int32_t e = 0; e <= std::min(span(), kMaxEntries - 1); ++e)
        if (menuOfEntry[e] && menuOfEntry[e] != this) menuOfEntry[e]->setHoriAlign(align);
}

void CMenuWithSub::rebuild()
{
    // The wait is limited, and the work goes ahead when it runs out, so the unlock at the end
    // depends on whether the lock was taken.
    const bool locked = lock.lockFor(Lock_c::kLockTimeoutMs);
    // The cell width is carried over from the constructor; range and names are read anew.
    if (owner)
        setEnumeration(owner->parameterService().getParameterMin(tag),
                       owner->parameterService().getParameterMax(tag), cellWidth,
                       owner->parameterService().getParameterNames(tag));
    removeAllEntry();
    // Must come before resetTables, which overwrites the submenu pointers and would leave the
    // submenus unreleased.
    dropSubMenus();
    resetTables();
    selectedEntry = 0;
    fill();
    // The submenus are new and start with the normal font, so this menu's font and alignment are
    // passed down again.
    setFont(getFont());
    setHoriAlign(getHoriAlign());
    if (locked) lock.unlock();
}

void CMenuWithSub::draw(CDrawContext* context)
{
    const bool locked = lock.lockFor(Lock_c::kLockTimeoutMs);
    COptionMenu* m = menuOf(selectedEntry);
    // A menu without its text shows its face picture, so it can be found.
    if (!showText)
        if (VSTGUI::CBitmap* face = CMenuBase::getDumpBitmap()) face->draw(context, size);
    if (selectedEntry >= 0 && selectedEntry <= span() && m)
    {
        if (showText)
        {
            // A submenu was built with this menu's size, so its current text lands in the same
            // place as a top-level one would.
            if (m == this)
                CMenuSimple::draw(context);
            else
                m->COptionMenu::draw(context);
        }
        // Cleared when the selected entry is in range and has a menu; otherwise the menu stays
        // dirty.
        setDirty(false);
    }
    if (locked) lock.unlock();
}

// ---- CMenuECS

CMenuECS::CMenuECS(const CRect& size, CControlListener* listener, int32_t tag, Synth* owner,
                   const CColor& fontColour)
    : CMenuWithSub(size, listener, tag, owner, fontColour, false, nullptr, nullptr, 0, false,
                   kCenterText)
{
}

void CMenuECS::draw(CDrawContext* context)
{
    // The picture holds two states, one control height apart: below 0.5 the upper one shows, from
    // 0.5 on the lower.
    if (context && faceBitmap)
        faceBitmap->draw(context, size, CPoint(0, value < 0.5f ? 0 : size.height()));
    setDirty(false);
}

// ---- CMenuFreq

CMenuFreq::CMenuFreq(const CRect& size, CControlListener* listener, CBitmap* background,
                     int32_t tag, int32_t companion, Synth* owner, const CColor& fontColour,
                     int32_t textOffsetX, int32_t alignment)
    : CMenuWithSub(size, listener, tag, owner, fontColour, false, nullptr, nullptr, 0, false,
                   alignment),
      companion(companion), textOffsetX(textOffsetX), faceBackground(background)
{
}

bool CMenuFreq::isOff() const
{
    // Without an owner the menu counts as off, and so does a raw parameter value of exactly 0.
    if (!owner) return true;
    LifeCycle::HostBusyScope busy(owner->lifeCycle());
    return owner->parameterService().getParameterRaw(tag) == 0.0f;
}

std::string CMenuFreq::faceText() const
{
    std::string text;
    if (!owner) return text;
    // Read before the scope below opens: isOff holds a busy scope of its own, which has ended by
    // the time it returns.
    const bool off = isOff();
    LifeCycle::HostBusyScope busy(owner->lifeCycle());
    // When off, the face shows the text of the companion parameter instead of its own.
    owner->parameterService().getParameterText(off ? companion : tag, text);
    return text;
}

void CMenuFreq::draw(CDrawContext* context)
{
    if (context)
    {
        const bool off = isOff();
        // The off picture is the upper one, the on picture one control height below it.
        if (faceBackground) faceBackground->draw(context, size, CPoint(0, off ? 0 : size.height()));
        CRect box = size;
        box.offset(textOffsetX, 1);
        context->setFontColor(fontColour);
        if (getFont()) context->setFont(getFont());
        context->drawStringUTF8(faceText().c_str(), box, getHoriAlign());
    }
    setDirty(false);
}

// ---- CCommandMenuKb

CCommandMenuKb::CCommandMenuKb(const CRect& size, int32_t tag, Synth* owner, const char* title,
                               const Entry* entries, int32_t count)
    : CMenuBase(size, this, tag, nullptr, nullptr, 0), owner(owner), title(title ? title : ""),
      entries(entries), count(entries ? count : 0)
{
    // Undoes the transparency that CMenuBase sets for a menu without a background.
    setTransparency(false);
    // The member count is 0 when entries is null; the parameter of the same name is unchecked. The
    // entry table is kept by pointer for valueChanged, so it must outlive the menu.
    for (int32_t i = 0; i < this->count; ++i)
        addEntry(entries[i].text);
}

void CCommandMenuKb::draw(CDrawContext* context)
{
    // The title, not the last pick: the menu holds no value.
    if (context) drawText(context, title);
    setDirty(false);
}

void CCommandMenuKb::valueChanged(CControl*)
{
    // The menu is its own listener, so a pick arrives here. The index starts at -1 so that a call
    // which sets none posts nothing.
    int32_t i = -1;
    getLastItemMenu(i);
    if (!owner || i < 0 || i >= count) return;
    owner->commandQueues().postIdleCommand(entries[i].command, entries[i].a, entries[i].b, nullptr,
                                           nullptr, CommandQueues::kPushAppend);
}
