// Small services of the client that scripts, packet handlers and the
// logged-in cycle call, and the client settings carried by player variables.

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <mutex>

#include "core/LogManager.h"
#include "platform/Application.h"
#include "platform/FileEntry.h"
#include "platform/FileLocations.h"
#include "platform/ShellServices.h"
#include "platform/TimestampText.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientServices.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {

namespace {

// Icons that may lead a name: the rank icons, in the order they are tried.
constexpr std::array<std::int32_t, 16> RankIconIds = {0,  1,  2,  3,  10, 22, 41, 42,
                                                      43, 44, 45, 46, 47, 48, 49, 52};

// What the volume client codes turn a value 0..4 into; -1: ignored.
std::int32_t volumeForLevel(std::int32_t level) {
    // The scale runs backwards: level 0 is full volume and level 4 is silence. Since 0 is a real
    // result, callers must test for a negative value, not for zero.
    constexpr std::array<std::int32_t, 5> Volumes = {100, 75, 50, 25, 0};
    return level >= 0 && level < static_cast<std::int32_t>(Volumes.size()) ? Volumes[level] : -1;
}

// Changes only the bytes A to Z, in place and whatever the locale; letters outside ASCII stay as
// they are. The item index and the search text both go through it, so they compare alike.
void lowerAscii(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

// The haptics state the main thread keeps: made once, never used further.
struct HapticsState {
    std::uint8_t active = 0;
    std::int32_t kind = 0;
};

void ensureHapticsState() {
    static std::once_flag once;
    static std::unique_ptr<HapticsState> state;
    std::call_once(once, [] { state = std::make_unique<HapticsState>(); });
}

}  // namespace

// True means the group is listed but not here yet. No archive or a negative id gives false, so
// nobody waits for something that cannot arrive.
bool ClientServices::isFrameSetPending(std::int32_t id) {
    Archive* const frames = animationCaches().m_frames;
    if (frames == nullptr || id < 0) return false;
    // A group the index does not list will never come: not pending.
    std::vector<std::int32_t> files;
    if (frames->getFileIds(files, id) != CacheResult::Ready || files.empty()) return false;
    // The first listed file stands for the whole group.
    return !frames->isFileReady(id, files.front());
}

void ClientServices::setClipboardText(const std::string& text) {
    (void)SetClipboardText(text.data(), text.size());
}

// Does nothing without an application. The posted task captures nothing, so it does not matter if
// these services are replaced before it runs.
void ClientServices::postHapticFeedback(std::int32_t) {
    Application* const application = Application::Current();
    if (application == nullptr) return;
    application->RunOnMainThread([](Application&) { ensureHapticsState(); });
}

// Null installs the default services, so m_clientServices is set after this call and the methods
// here use it without a check.
void Client::setClientServices(std::unique_ptr<ClientServices> services) {
    m_clientServices = services ? std::move(services) : std::make_unique<ClientServices>();
}

// --- Player-variable client codes ---

void Client::applyVarpClientCode(std::int32_t id) {
    // These two steps run for every variable, also one without a type or client code, so they must
    // stay ahead of the early return.
    invalidateOpenSubInterfaces();
    refreshAreaSounds();
    const std::shared_ptr<const VarPlayerType> type = getVarPlayerType(id);
    if (!type || type->m_clientCode == 0) return;
    // The value is read back from the variable, so it must be written before this method is
    // called.
    const std::int32_t value = readVarp(id);
    switch (type->m_clientCode) {
        case 1:
            if (m_clientPreferences) {
                // Values 1, 2 and 3 give 20, 40 and 60; anything else, 0 included, gives 80.
                const std::int32_t brightness = value == 1   ? 20
                                                : value == 2 ? 40
                                                : value == 3 ? 60
                                                             : 80;
                m_clientPreferences->brightness().set(brightness, Notify::Yes);
            }
            break;
        case 3:
        case 4:
        case 10: {
            // The three codes share one scale and differ only in the preference they set. A value
            // of 1 sets 75; a value of 7 gives -1 and leaves the preference alone.
            const std::int32_t volume = volumeForLevel(value);
            if (volume < 0 || !m_gamePreferences) break;
            RangedIntPreference& preference =
                type->m_clientCode == 3   ? m_gamePreferences->midiVolume()
                : type->m_clientCode == 4 ? m_gamePreferences->waveVolume()
                                          : m_gamePreferences->ambientVolume();
            preference.set(volume, Notify::Yes);
            break;
        }
        case 5:
            m_oneButtonMode = value == 1;
            break;
        case 6:
            m_entityOverlayMode = value;
            break;
        case 17:
            // Keeps the low 16 bits, so -1 is stored as 65535.
            m_componentMenuMode = value & 0xffff;
            break;
        case 18:
            if (MiniMenu* menu = miniMenu()) menu->setVarCode18Mode(value);
            break;
        case 19:
            // -1 means nobody and is kept as it is; the mask alone would turn it into 2047, which
            // could be a player's index. Other values are cut to 0..2047, so 2053 becomes 5.
            m_followedPlayerIndex = value == -1 ? -1 : value & 0x7ff;
            break;
        case 22:
            if (MiniMenu* menu = miniMenu()) menu->setVarCode22Mode(value);
            break;
        default:
            break;
    }
}

// --- Logs ---

bool Client::recycleLogFolder(const FilePath& folder, const std::string& name) {
    FileError error;
    // The only case that returns false: the folder is absent and cannot be made.
    if (!folder.Exists() && !folder.CreateDirectories(error)) return false;
    std::list<FileEntry> entries;
    // A failed listing or a folder with fewer than LogsKept entries counts as success, and nothing
    // is renamed.
    if (folder.ListTree(entries, TreeDepth::TopOnly) != 0 || entries.size() < LogsKept) return true;
    const FileEntry* oldest = &entries.front();
    for (const FileEntry& entry : entries) {
        // The strict comparison keeps the first listed of entries with equal times.
        if (oldest->modifiedTime > entry.modifiedTime) oldest = &entry;
    }
    FilePath from(folder);
    from.AppendPath(oldest->relativePath);
    FilePath to(folder);
    to.Append(name.c_str());
    // The oldest entry takes the new name inside the folder; nothing is
    // deleted.
    (void)from.MoveTo(to, error);
    return true;
}

// The result of the recycling is dropped, so a folder that cannot be made does not stop attach(),
// which calls this.
void Client::createLogFolder() {
    FilePath folder = GetProductDataFolder();
    folder.Append("logs");
    (void)recycleLogFolder(folder, GetTimestampText() + ".txt");
    (void)LogManager::Instance();
}

// --- Items, players and chat ---

void Client::searchItemNames(std::string text, bool tradeableOnly) {
    lowerAscii(text);
    const std::int32_t count = objTypeCount();
    // The index is kept between searches and built again when either value differs. The count
    // alone would miss definitions that were replaced by the same number of new ones.
    if (m_itemNameIndexCount != count || m_itemNameIndexGeneration != objTypeGeneration()) {
        m_itemNameIndex.clear();
        for (std::int32_t id = 0; id < count; ++id) {
            const std::shared_ptr<const ObjType> item = getObjType(id);
            // Items with a noted template are left out of the index, so no search can return them.
            if (item->m_notedTemplateId != -1) continue;
            ItemNameEntry entry;
            entry.name = item->m_name;
            // The lowered copy is for matching and the original for sorting, which saves lowering
            // every name on each search.
            entry.lowered = item->m_name;
            lowerAscii(entry.lowered);
            entry.id = id;
            entry.tradeable = item->m_tradeable;
            m_itemNameIndex.push_back(std::move(entry));
        }
        m_itemNameIndexCount = count;
        m_itemNameIndexGeneration = objTypeGeneration();
    }
    std::vector<const ItemNameEntry*> matches;
    // Cleared before the scan, so the early return below leaves an empty list and not the results
    // of the last search.
    m_itemSearchResults.clear();
    m_itemSearchCursor = 0;
    for (const ItemNameEntry& entry : m_itemNameIndex) {
        if (tradeableOnly && !entry.tradeable) continue;
        // An empty search text is found in every name.
        if (entry.lowered.find(text) == std::string::npos) continue;
        // Tested before adding, so exactly the limit still succeeds. With a limit of 3, the third
        // match is kept and a fourth ends the search with a count of -1 and no results.
        if (matches.size() == MaxItemSearchResults) {
            m_itemSearchCount = -1;
            return;
        }
        matches.push_back(&entry);
    }
    // Sorts by byte value, so capitals come before small letters, and items with equal names come
    // in no fixed order. The pointers stay valid because the index is not changed after the scan
    // starts.
    std::sort(matches.begin(), matches.end(),
              [](const ItemNameEntry* a, const ItemNameEntry* b) { return a->name < b->name; });
    for (const ItemNameEntry* match : matches)
        m_itemSearchResults.push_back(static_cast<std::uint16_t>(match->id));
    m_itemSearchCount = static_cast<std::int32_t>(matches.size());
}

void Client::playerOptionByName(std::int32_t option, const std::string& name) {
    const PlayerName wanted(name);
    // A name with an empty canonical form is not compared with anyone and goes straight to the
    // message.
    if (!wanted.getCanonical().empty()) {
        for (std::int32_t i = 0; i < m_localPlayerCount; ++i) {
            const std::int32_t index = m_localPlayerIndices[i];
            // The local player is passed over, so the user's own name ends in the message too.
            if (index == m_localPlayerIndex) continue;
            const std::shared_ptr<Player>& player = m_players[index];
            if (!player || !player->m_name.equals(wanted)) continue;
            (void)m_packetSender.playerOptionByName(option, index);
            return;
        }
    }
    addMessage(4, {}, "Unable to find " + name);
}

// Removes one icon at most: after the first match the rest is returned, even if it begins with
// another icon. Text without a leading icon comes back unchanged.
std::string Client::stripRankIcon(const std::string& text) {
    for (const std::int32_t id : RankIconIds) {
        const std::string tag = ChatHistory::imgTag(id);
        if (text.starts_with(tag)) return text.substr(tag.size());
    }
    return text;
}

void Client::copyChatToClipboard() {
    m_clientServices->setClipboardText(m_chatHistory.dumpText());
}

// --- Social markers ---

template <class Visit>
void Client::forEachActivePlayer(Visit visit) {
    // Walks the list of active indices, not all slots, and passes over a listed index whose slot
    // is empty.
    for (std::int32_t i = 0; i < m_localPlayerCount; ++i) {
        if (const std::shared_ptr<Player>& player = m_players[m_localPlayerIndices[i]]) {
            visit(*player);
        }
    }
}

// Players, chat history and friend channel each hold friend state of their own, so all three must
// be cleared together or one would go on showing the old list.
void Client::onFriendListChanged() {
    forEachActivePlayer([](Player& player) { player.clearFriendCache(); });
    m_chatHistory.resetFriendCaches();
    if (FriendChannel* const channel = friendChannel()) channel->clearFriendFlags();
}

void Client::onIgnoreListChanged() {
    m_chatHistory.resetIgnoreCaches();
    if (FriendChannel* const channel = friendChannel()) channel->clearIgnoreFlags();
}

// The stamp is the current interface cycle, so two updates within one cycle leave the same stamp.
void Client::markSocialListUpdated() {
    m_serverValueState->friendListStamp = m_interfaceCycle;
}

void Client::markFriendChannelUpdated() {
    m_serverValueState->friendChannelStamp = m_interfaceCycle;
    m_serverValueState->friendChannelChanged = true;
}

void Client::markClanUpdated() {
    m_serverValueState->clanStamp = m_interfaceCycle;
    m_serverValueState->clanChanged = true;
}

std::int32_t Client::friendListStamp() const { return m_serverValueState->friendListStamp; }
std::int32_t Client::friendChannelStamp() const { return m_serverValueState->friendChannelStamp; }
std::int32_t Client::clanStamp() const { return m_serverValueState->clanStamp; }
bool Client::friendChannelChanged() const { return m_serverValueState->friendChannelChanged; }
bool Client::clanChanged() const { return m_serverValueState->clanChanged; }

void Client::clearPlayerFriendChannelFlags() {
    forEachActivePlayer([](Player& player) { player.clearFriendChannelCache(); });
}

void Client::clearPlayerClanFlags() {
    forEachActivePlayer([](Player& player) { player.clearClanCache(); });
}

// --- Fonts, haptics ---

std::shared_ptr<const Font> Client::getFont(std::int32_t id) {
    if (const auto found = m_fontCache.find(id); found != m_fontCache.end()) return found->second;
    // A font archive set on the client goes before the one in the regular slot.
    Archive* const fonts = m_fontArchive != nullptr ? m_fontArchive : archive(FontArchive);
    std::shared_ptr<Buffer> file;
    if (fonts != nullptr && fonts->getFile(file, id, 0, nullptr, false) == CacheResult::Ready) {
        auto font = std::make_shared<Font>();
        if (!font->decodeMetrics({file->data(), static_cast<std::size_t>(file->readableEnd())})) {
            // A file that cannot be read will not improve: the standard
            // font stands in for it from now on.
            LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                       "Font %d: metrics cut short", id);
            // Stores the standard font of this moment; a later setStandardFont() does not change
            // the entry.
            return m_fontCache.emplace(id, standardFont()).first->second;
        }
        return m_fontCache.emplace(id, std::move(font)).first->second;
    }
    // Not cached, unlike the case above: the file may still arrive, so the next call tries again.
    return standardFont();
}

std::shared_ptr<const Font> Client::standardFont() {
    // A reference to the slot, so the blank font made on first use is stored there and returned
    // again later.
    std::shared_ptr<const Font>& font = m_standardFonts[StandardFontKind];
    if (!font) font = std::make_shared<Font>();
    return font;
}

// The kind is used as an index unchecked and must be a valid slot. Setting null for
// StandardFontKind makes standardFont() create a blank font on its next call.
void Client::setStandardFont(std::int32_t kind, std::shared_ptr<const Font> font) {
    m_standardFonts[kind] = std::move(font);
}

void Client::requestHapticFeedback(std::int32_t kind) {
    if (kind >= 4 && kind <= 6 && m_clientPreferences) {
        // The stored strength can raise the kind but not lower it. With strength 2, kind 4 becomes
        // 6; with strength 0, kind 6 stays 6.
        kind = std::max(kind, m_clientPreferences->hapticFeedbackStrength().value() + 4);
    }
    m_clientServices->postHapticFeedback(kind);
}

// --- Frame sets, worlds, camera, scene ---

void Client::queuePendingFrameSet(std::int32_t sequenceId) {
    const std::shared_ptr<const SeqType> sequence = getSeqType(sequenceId);
    if (sequence->m_frameIds.empty()) return;
    // The upper 16 bits of a frame id are its frame set: 0x00120005 belongs to set 18. Only the
    // set of the first frame is looked at.
    const std::int32_t frameSet = sequence->m_frameIds.front() >> 16;
    // A set may be queued more than once; dropReadyFrameSets() tests each entry, so the copies go
    // together.
    if (m_clientServices->isFrameSetPending(frameSet)) m_pendingFrameSets.push_back(frameSet);
}

// Also drops sets that can no longer arrive, since isFrameSetPending() answers false for them as
// well.
void Client::dropReadyFrameSets() {
    std::erase_if(m_pendingFrameSets,
                  [this](std::int32_t id) { return !m_clientServices->isFrameSetPending(id); });
}

// Orders by world id, with the current world ahead of the others on request. With 330 as the
// current world, 330 comes before 301, and 301 before 302.
bool Client::compareWorldsCurrentFirst(bool currentFirst, std::int32_t worldA,
                                       std::int32_t worldB) const {
    if (currentFirst) {
        if (worldA == m_worldId) return true;
        if (worldB == m_worldId) return false;
    }
    return worldA < worldB;
}

// The drawn camera turns there at once and stops turning.
void Client::setCameraAngles(std::int32_t pitch, std::int32_t yaw) {
    CameraState& camera = viewCamera().state();
    // Pitch stops at its limits, while yaw below wraps round: 2050 becomes 2 and -1 becomes 2047.
    camera.pitchBase = std::clamp(pitch, ViewCamera::MinPitch, ViewCamera::MaxPitch);
    camera.yawBase = yaw & 0x7FF;
    camera.pitchDelta = camera.yawDelta = 0;
    camera.pitchVelocity = camera.yawVelocity = 0;
}

void Client::addPlayersToScene() {
    for (std::int32_t i = 0; i < m_localPlayerCount; ++i) {
        const std::int32_t index = m_localPlayerIndices[i];
        // The local and the followed player are left out of this pass. With nobody followed the
        // index is -1, which matches no listed player.
        if (index == m_localPlayerIndex || index == m_followedPlayerIndex) continue;
        if (const std::shared_ptr<Player>& player = m_players[index])
            addPlayerToScene(player, true);
    }
}

}  // namespace mrth::tarnwick
