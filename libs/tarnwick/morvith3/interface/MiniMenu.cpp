/*
 * Collects the options of a right-click menu, orders and places them, and finds the row under a
 * point. While the menu is closed, add filters an option by its opcode's categories against the
 * show, hide and lower mode tables. sort moves low opcodes to the end of the list, and because
 * rows are stacked from the bottom up, those come out on top. layout fixes the size and position
 * that rowTop and rowAt read, so it has to run once the entries are in place. Target mode, player
 * options and custom entries are kept apart from the entry list.
 */
#include "tarnwick/morvith3/interface/MiniMenu.h"

#include <algorithm>
#include <utility>

#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t MenuRegionSize = 104;
constexpr std::int32_t MenuMaxPlane = 3;

// True for planes 0 to 3 and for x and y from 0 to 103.
bool InMenuRegion(std::int32_t plane, std::int32_t x, std::int32_t y) {
    return plane >= 0 && plane <= MenuMaxPlane && x >= 0 && y >= 0 && x < MenuRegionSize &&
           y < MenuRegionSize;
}

}  // namespace

MiniMenu::MiniMenu(MiniMenuHost& host, std::shared_ptr<const Font> font, SpriteArray crossSprites,
                   std::int32_t style)
    : m_host(host), m_font(std::move(font)), m_crossSprites(std::move(crossSprites)) {
    // Reads the font through the member, because the parameter was moved from and is empty by now.
    // An ascent of 12 and a descent of 4 give rows of 15 and an indent of 4.
    if (m_font) {
        m_rowHeight = m_font->ascent() + m_font->descent() - 1;
        m_textIndent = m_font->descent();
    }
    // The cross lasts at least 20, and longer when there are more sprites than that: 8 sprites
    // give 20, 30 give 30.
    m_crossDuration = std::max<std::int32_t>(static_cast<std::int32_t>(m_crossSprites.size()), 20);
    setStyle(style);
}

// The result is a bit mask in which bit n stands for category n: 71 is 64 + 4 + 2 + 1, so
// categories 0, 1, 2 and 6. An opcode not listed here gets 0, which makes add refuse it, so a new
// opcode needs a case.
std::uint16_t MiniMenu::opcodeCategories(std::int32_t opcode) {
    switch (opcode) {
        case 2:
        case 8:
        case 17:
            return 7;
        case 3:
        case 4:
        case 5:
        case 6:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 1001:
            return 5;
        case 15:
            return 71;
        case 23:
            return 16;
        case 24:
        case 26:
        case 28:
        case 29:
        case 30:
        case 57:
        case 1007:
        case 1008:
        case 1009:
        case 1010:
        case 1011:
        case 1012:
            return 8;
        case 25:
        case 58:
            return 10;
        case 44:
        case 45:
        case 46:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
            return 69;
        case 1002:
        case 1003:
        case 1004:
            return 517;
        case OpCancel:
            return CategoryCancel;
        case OpCustomNpc:
        case OpCustomLocation:
        case OpCustomGroundItem:
            return 36;
        case OpCustomPlayer:
            return 100;
        case OpCustomTile:
            return 32;
        default:
            return 0;
    }
}

const MiniMenuEntry& MiniMenu::cancelEntry() {
    static const MiniMenuEntry entry{-1, -1, OpCancel, -1, 0, "Cancel", {}};
    return entry;
}

bool MiniMenu::isShiftActive() const {
    return m_forceShift || m_host.isShiftHeld();
}

// Modes 0 and 1 are constants whose meaning flips with the table: 0 is true for the show and hide
// tables and false for the lower table, 1 the reverse. Modes 2 and 3 follow the shift state in
// either kind of table. An unknown mode is false, so it neither shows, hides nor lowers.
bool MiniMenu::modeTest(std::int32_t mode, bool lowerTable) const {
    switch (mode) {
        case 0:
            return !lowerTable;
        case 1:
            return lowerTable;
        case 2:
            return isShiftActive();
        case 3:
            return !isShiftActive();
        default:
            return false;
    }
}

bool MiniMenu::add(std::string_view option, const MiniMenuTarget& target, std::int32_t opcode,
                   bool lower, std::int32_t identifier, std::int32_t param1, std::int32_t param2,
                   std::int32_t style) {
    // An open menu takes no entries, which keeps its row numbers and measured size valid.
    if (m_open) return false;
    const std::uint16_t categories = opcodeCategories(opcode);
    bool shown = false;
    bool lowered = lower;
    for (std::int32_t bit = 0; bit < CategoryCount; ++bit) {
        if ((categories >> bit & 1) == 0) continue;
        const auto i = static_cast<std::size_t>(bit);
        // One hiding category drops the option even if another shows it, while a single match is
        // enough for showing or lowering. Mask 5 with show modes 1 and 0 for categories 0 and 2 is
        // shown through category 2.
        if (modeTest(m_hideModes[i], false)) return false;
        shown = shown || modeTest(m_showModes[i], false);
        lowered = lowered || modeTest(m_lowerModes[i], true);
    }
    if (!shown || m_count >= MaxEntries) return false;
    // Slots are reused from earlier menus, so each field has to be written here; what lies at or
    // beyond m_count is stale.
    MiniMenuEntry& entry = m_entries[static_cast<std::size_t>(m_count++)];
    entry.param1 = param1;
    entry.param2 = param2;
    entry.opcode = lowered ? opcode + LoweredOpcodeBase : opcode;
    entry.identifier = identifier;
    entry.style = style;
    entry.option.assign(option);
    entry.target = target;
    return true;
}

// A hovered row counts while the menu is open; otherwise the default entry stands in.
std::int32_t MiniMenu::selectedIndex() const {
    if (m_open && m_hoveredRow >= 0 && m_hoveredRow < m_count) return m_hoveredRow;
    return defaultIndex();
}

std::string MiniMenu::rowText(std::int32_t i) const {
    const MiniMenuEntry& e = entry(i);
    if (e.target.text.empty()) return e.option;
    std::string text;
    text.reserve(e.option.size() + 1 + e.target.text.size());
    text.append(e.option).append(1, ' ').append(e.target.text);
    return text;
}

void MiniMenu::reset() {
    m_count = 0;
    m_scenePending = false;
    m_host.clearPendingGestures();
    // The change counter moves here just when an open menu closes; clearing a closed one does not
    // touch it.
    if (m_open) ++m_changes;
    m_open = false;
    m_hoveredRow = -1;
}

// Writes the Cancel entry straight into slot 0 instead of going through add, so the lower modes
// are not consulted. If its category is hidden or not shown, the menu stays empty.
void MiniMenu::resetToCancel() {
    reset();
    const std::uint16_t categories = CategoryCancel;
    for (std::int32_t bit = 0; bit < CategoryCount; ++bit) {
        if ((categories >> bit & 1) == 0) continue;
        const auto i = static_cast<std::size_t>(bit);
        if (modeTest(m_hideModes[i], false) || !modeTest(m_showModes[i], false)) return;
    }
    m_entries[0] = cancelEntry();
    m_count = 1;
}

void MiniMenu::resetForLogin() {
    reset();
    m_scenePressRequested = false;
    clearPlayerOptions();
    // Target mode is dropped directly and not through endTargetMode, so no leave listeners run and
    // no component is marked for redraw.
    m_targetMode = false;
    m_targetComponentId = -1;
    m_targetChildIndex = -1;
    m_targetItemId = -1;
    m_targetMask = 0;
    m_targetVerb.clear();
    m_targetName.clear();
    m_crossActive = false;
    m_crossTimer = 0;
    ++m_changes;
}

void MiniMenu::swapEntries(std::int32_t i, std::int32_t j) {
    std::swap(m_entries[static_cast<std::size_t>(i)], m_entries[static_cast<std::size_t>(j)]);
}

void MiniMenu::sort() {
    // Adjacent swaps of an entry below 1000 with one above it, repeated until
    // none is left, end in a stable partition: every entry above 1000 first,
    // each group in its order of addition. No entry holds 1000 exactly (add
    // refuses it, and lowered opcodes start at 2000), so the partition gives
    // the same order without the quadratic passes.
    const auto first = m_entries.begin();
    const auto last = first + m_count;
    const auto above = [](const MiniMenuEntry& e) { return e.opcode > 1000; };
    // Skips the partition when the order already holds, as std::stable_partition may allocate a
    // buffer. Opcodes 1002, 3, 2005, 4 become 1002, 2005, 3, 4.
    if (std::is_partitioned(first, last, above)) return;
    std::stable_partition(first, last, above);
}

void MiniMenu::layout(std::int32_t px, std::int32_t py) {
    ++m_changes;
    std::int32_t widest = m_font ? m_font->stringWidth("Choose Option") : 0;
    if (m_font) {
        for (std::int32_t i = 0; i < m_count; ++i)
            widest = std::max(widest, m_font->stringWidth(rowText(i)));
    }
    m_width = widest + 2 * m_textIndent;
    m_height = (m_headerRows + m_count) * m_rowHeight + m_topMargin + 4;
    const Rect bounds = m_host.viewportBounds();
    // Centres the menu on px, then pushes it back inside the viewport. With bounds from 0 to 765,
    // a width of 100 and px 760, x starts at 710 and ends at 665.
    m_x = std::max(px - m_width / 2, bounds.x);
    if (m_x + m_width >= bounds.x + bounds.width) m_x = bounds.x + bounds.width - m_width;
    m_y = std::max(py, bounds.y);
    if (m_y + m_height >= bounds.y + bounds.height) m_y = bounds.y + bounds.height - m_height;
    // A menu taller than the viewport would start above it after the previous step, so it is
    // pinned to the top edge.
    if (m_y < bounds.y || m_y >= bounds.y + bounds.height) m_y = bounds.y;
}

// Entry 0 is the bottom row. With m_y 100, a top margin of 3, one header row, three entries and a
// row height of 15, entry 0 starts at 148 and entry 2 at 118, just under the header.
std::int32_t MiniMenu::rowTop(std::int32_t i) const {
    return m_y + m_topMargin + m_rowHeight * (m_headerRows + m_count - i - 1);
}

std::int32_t MiniMenu::rowAt(std::int32_t px, std::int32_t py) const {
    if (px < m_x || px >= m_x + m_width || m_rowHeight <= 0) return -1;
    for (std::int32_t i = 0; i < m_count; ++i) {
        const std::int32_t top = rowTop(i);
        // The lower edge is excluded, so a point on the border of two rows belongs to one of them.
        // Points on the header or margins give -1.
        if (py >= top && py < top + m_rowHeight) return i;
    }
    return -1;
}

void MiniMenu::enterTargetMode(std::int32_t componentId, std::int32_t childIndex, std::int32_t mask,
                               std::int32_t itemId) {
    const ComponentHandle component = m_host.findComponent(componentId, childIndex);
    // The listeners run before the new target is stored, so they still see the previous state. The
    // local handle keeps the component alive meanwhile, and target mode starts even when no
    // component was found.
    if (component) m_host.runListenersNow(component, Listener::OnTargetEnter);
    m_targetMode = true;
    m_targetComponentId = componentId;
    m_targetChildIndex = childIndex;
    m_targetMask = mask;
    m_targetItemId = itemId;
    if (component) m_host.markForRedraw(*component);
}

void MiniMenu::endTargetMode() {
    if (!m_targetMode) return;
    const ComponentHandle component = m_host.findComponent(m_targetComponentId, m_targetChildIndex);
    // The leave listeners run while target mode and its fields are still set. Afterwards the
    // component id, child index, mask and texts keep their old values, so m_targetMode has to be
    // checked before using them.
    if (component) m_host.runListenersNow(component, Listener::OnTargetLeave);
    m_targetMode = false;
    m_targetItemId = -1;
    if (component) m_host.markForRedraw(*component);
}

void MiniMenu::setTargetTexts(std::string_view verb, std::string_view name) {
    m_targetVerb.assign(verb);
    m_targetName.assign(name);
}

void MiniMenu::setPlayerOption(std::int32_t slot, std::string_view text, bool lowered) {
    // Slots count from 1, and others are ignored. The text "null" empties a slot, though its
    // lowered flag is still stored.
    if (slot < 1 || slot > PlayerOptionCount) return;
    const auto i = static_cast<std::size_t>(slot - 1);
    if (text == "null")
        m_playerOptions[i].clear();
    else
        m_playerOptions[i].assign(text);
    m_playerOptionLow[i] = lowered;
}

void MiniMenu::clearPlayerOptions() {
    for (std::string& option : m_playerOptions) option.clear();
    m_playerOptionLow.fill(false);
}

void MiniMenu::addCustomEntry(std::int32_t key, std::string_view option, std::int32_t value,
                              std::int32_t list) {
    if (list < 0 || list >= CustomListCount) return;
    auto& entries = m_customEntries[static_cast<std::size_t>(list)];
    const auto at =
        std::lower_bound(entries.begin(), entries.end(), key,
                         [](const MiniMenuCustomEntry& e, std::int32_t k) { return e.key < k; });
    // The list is sorted by key without duplicates, which the binary search relies on. With keys
    // 2, 5 and 9, adding 5 overwrites that entry in place and adding 7 inserts before 9.
    if (at != entries.end() && at->key == key) {
        at->option.assign(option);
        at->value = value;
        return;
    }
    entries.insert(at, MiniMenuCustomEntry{key, std::string(option), value});
}

void MiniMenu::removeCustomEntry(std::int32_t key, std::int32_t list) {
    if (list < 0 || list >= CustomListCount) return;
    auto& entries = m_customEntries[static_cast<std::size_t>(list)];
    const auto at =
        std::lower_bound(entries.begin(), entries.end(), key,
                         [](const MiniMenuCustomEntry& e, std::int32_t k) { return e.key < k; });
    // The search returns the first key not below the wanted one, so without the equality test
    // removing 7 from 5 and 9 would erase 9.
    if (at != entries.end() && at->key == key) entries.erase(at);
}

void MiniMenu::shiftSceneEntries(std::int32_t dx, std::int32_t dy) {
    for (std::int32_t i = 0; i < m_count; ++i) {
        MiniMenuEntry& e = m_entries[static_cast<std::size_t>(i)];
        const std::int32_t kind = e.target.kind;
        if (kind != MiniMenuTarget::Tile && kind != MiniMenuTarget::Location &&
            kind != MiniMenuTarget::GroundItem)
            continue;
        const std::int32_t x = e.param1 - dx;
        const std::int32_t y = e.param2 - dy;
        const auto tag = static_cast<SceneTagValue>(e.target.tag);
        const std::int32_t plane = e.target.tag == -1 ? 0 : SceneObjectTag::getPlane(tag);
        // An entry that would leave the region keeps its old position: with dx 48, x 60 becomes
        // 12, but x 10 would be -38 and is skipped.
        if (!InMenuRegion(plane, x, y)) continue;
        e.param1 = x;
        e.param2 = y;
        // The tag holds the position too and is rewritten to match the parameters; -1 means there
        // is no tag to update.
        if (e.target.tag != -1)
            e.target.tag = static_cast<std::int64_t>(SceneObjectTag::setPosition(tag, plane, x, y));
    }
}

// Style is the number of header rows: 0 gives a top margin of 1, and 1 gives 3. layout has to run
// again before a new style affects the menu's size.
void MiniMenu::setStyle(std::int32_t style) {
    m_headerRows = style;
    m_topMargin = 2 * style + 1;
    m_bottomMargin = 2 * style + 2;
}

void MiniMenu::setVarCode18Mode(std::int32_t mode) {
    // Modes 0 to 4 are accepted here, against 0 to 3 for the NPC mode below; other values fall
    // back to 0.
    m_attackModePlayer = mode >= 0 && mode <= 4 ? mode : 0;
}

void MiniMenu::setVarCode22Mode(std::int32_t mode) {
    m_attackModeNpc = mode >= 0 && mode <= 3 ? mode : 0;
}

// The category is range-checked but the mode is stored as given, since modeTest treats unknown
// modes as false.
void MiniMenu::setShowMode(std::int32_t category, std::int32_t mode) {
    if (category >= 0 && category < CategoryCount)
        m_showModes[static_cast<std::size_t>(category)] = mode;
}

void MiniMenu::setHideMode(std::int32_t category, std::int32_t mode) {
    if (category >= 0 && category < CategoryCount)
        m_hideModes[static_cast<std::size_t>(category)] = mode;
}

void MiniMenu::setLowerMode(std::int32_t category, std::int32_t mode) {
    if (category >= 0 && category < CategoryCount)
        m_lowerModes[static_cast<std::size_t>(category)] = mode;
}

}  // namespace mrth::tarnwick
