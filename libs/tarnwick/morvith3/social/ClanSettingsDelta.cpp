/*
 * Turns a clan settings change list from the buffer into entry objects and replays them on a
 * ClanSettings. ClanSettingsDelta::decode reads the header, then hands makeSettingsEntry to the
 * entry list as the factory that matches a type number to an object, whose own decode takes its
 * fields from the same buffer. applyToClanSettings later runs the entries, which call a
 * ClanSettings mutator or write its fields directly. Decoding touches no settings, so a delta that
 * fails to decode leaves them as they were. Indices are judged only on applying, against the lists
 * as the earlier entries left them.
 */
#include "tarnwick/morvith3/social/ClanSettingsDelta.h"

#include <array>
#include <string>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

using SettingsEntry = ClanDeltaEntry<ClanSettings>;

// The mutators answer whether anything changed; entries do not ask.
void ignoreResult(bool) {}

// Types 1 and 13: a member by hash and name, 13 with its join value.
class ClanSettingsAddMember final : public SettingsEntry {
public:
    // withValue decides both the reported type and whether decode reads two more bytes, so it has
    // to agree with the type number that chose this class.
    explicit ClanSettingsAddMember(bool withValue) : m_withValue(withValue) {}
    std::int32_t getType() const override {
        return m_withValue ? ClanSettingsDelta::AddMemberWithValue : ClanSettingsDelta::AddMember;
    }
    void decode(Buffer& body) override {
        m_hash = readOptionalClanHash(body);
        m_name = body.readString();
        // Type 1 carries no join value; reading one anyway would eat the first two bytes of
        // whatever follows. The member then gets the default 0.
        if (m_withValue) m_joinValue = body.readUnsignedShort();
    }
    void apply(ClanSettings& settings) const override {
        ignoreResult(settings.addMember(m_hash, m_name, m_joinValue));
    }

private:
    bool m_withValue;
    std::int64_t m_hash = -1;
    std::string m_name;
    std::int32_t m_joinValue = 0;
};

class ClanSettingsAddBanned final : public SettingsEntry {
public:
    std::int32_t getType() const override { return ClanSettingsDelta::AddBanned; }
    void decode(Buffer& body) override {
        m_hash = readOptionalClanHash(body);
        m_name = body.readString();
    }
    // Name and hash go over in one call, since the settings hold them in two separate lists that
    // must stay in step.
    void apply(ClanSettings& settings) const override {
        ignoreResult(settings.addBanned(m_hash, m_name));
    }

private:
    std::int64_t m_hash = -1;
    std::string m_name;
};

// Types 5, 6 and 15: one index and what is done to it.
class ClanSettingsIndexEntry final : public SettingsEntry {
public:
    // Only RemoveMember, RemoveBanned and MakeOwner belong here: apply takes whatever is not one
    // of the two removals as MakeOwner.
    explicit ClanSettingsIndexEntry(std::int32_t type) : m_type(type) {}
    std::int32_t getType() const override { return m_type; }
    // Unsigned, so the index is 0..65535 and never negative, but it may lie past the end of the
    // list; the mutator then changes nothing and later entries still apply.
    void decode(Buffer& body) override { m_index = body.readUnsignedShort(); }
    void apply(ClanSettings& settings) const override {
        if (m_type == ClanSettingsDelta::RemoveMember)
            ignoreResult(settings.removeMember(m_index));
        else if (m_type == ClanSettingsDelta::RemoveBanned)
            ignoreResult(settings.removeBanned(m_index));
        else
            ignoreResult(settings.makeOwner(m_index));
    }

private:
    std::int32_t m_type;
    std::int32_t m_index = 0;
};

class ClanSettingsSetMemberRank final : public SettingsEntry {
public:
    std::int32_t getType() const override { return ClanSettingsDelta::SetMemberRank; }
    void decode(Buffer& body) override {
        m_index = body.readUnsignedShort();
        // The byte is taken as signed: 126 stays 126, while 255 becomes -1.
        m_rank = static_cast<std::int8_t>(body.readUnsignedByte());
    }
    // setMemberRank refuses 126, so this entry cannot make a member owner by rank; MakeOwner
    // entries do that.
    void apply(ClanSettings& settings) const override {
        ignoreResult(settings.setMemberRank(m_index, m_rank));
    }

private:
    std::int32_t m_index = 0;
    std::int8_t m_rank = 0;
};

class ClanSettingsSetMemberFlag final : public SettingsEntry {
public:
    std::int32_t getType() const override { return ClanSettingsDelta::SetMemberFlag; }
    void decode(Buffer& body) override {
        m_index = body.readUnsignedShort();
        // Only exactly 1 means true; 0, 2 or 255 all give false.
        m_flag = body.readUnsignedByte() == 1;
    }
    void apply(ClanSettings& settings) const override {
        ignoreResult(settings.setMemberFlag(m_index, m_flag));
    }

private:
    std::int32_t m_index = 0;
    bool m_flag = false;
};

// Replaces the flag and all four options together: there is no way to send just one, so an
// unchanged option has to be repeated in the entry.
class ClanSettingsSetBase final : public SettingsEntry {
public:
    std::int32_t getType() const override { return ClanSettingsDelta::SetBase; }
    void decode(Buffer& body) override {
        m_flag = body.readUnsignedByte() == 1;
        // The bytes arrive in the order of baseOption1 to baseOption4, which apply relies on when
        // it maps array positions 0..3 to the fields.
        for (std::int8_t& option : m_options)
            option = static_cast<std::int8_t>(body.readUnsignedByte());
    }
    void apply(ClanSettings& settings) const override {
        settings.baseFlag = m_flag;
        settings.baseOption1 = m_options[0];
        settings.baseOption2 = m_options[1];
        settings.baseOption3 = m_options[2];
        settings.baseOption4 = m_options[3];
    }

private:
    bool m_flag = false;
    std::array<std::int8_t, 4> m_options{};
};

// Carries the clan's name together with headerValue2, so a rename also overwrites that value.
// headerValue1 is left alone.
class ClanSettingsSetName final : public SettingsEntry {
public:
    std::int32_t getType() const override { return ClanSettingsDelta::SetName; }
    void decode(Buffer& body) override {
        m_name = body.readString();
        m_value = body.readInt();
    }
    void apply(ClanSettings& settings) const override {
        settings.name = m_name;
        settings.headerValue2 = m_value;
    }

private:
    std::string m_name;
    std::int32_t m_value = 0;
};

// Types 7 and 11: a value into a bit range of a member's bits or of an int
// variable.
class ClanSettingsBitsEntry final : public SettingsEntry {
public:
    // The type settles the width of the target field in decode and the mutator in apply, so it
    // must be SetMemberBits or SetIntVariableBits.
    explicit ClanSettingsBitsEntry(std::int32_t type) : m_type(type) {}
    std::int32_t getType() const override { return m_type; }
    void decode(Buffer& body) override {
        // A member index takes two bytes but a variable key four, so the entry is 8 or 10 bytes
        // long. Mixing them up would shift each later field and the entries after it.
        m_target =
            m_type == ClanSettingsDelta::SetMemberBits ? body.readUnsignedShort() : body.readInt();
        m_value = body.readInt();
        // Each bound can be 0..255 here; nothing is checked on decoding, and the settings ignore a
        // range with a bit above 31.
        m_startBit = body.readUnsignedByte();
        m_endBit = body.readUnsignedByte();
    }
    void apply(ClanSettings& settings) const override {
        if (m_type == ClanSettingsDelta::SetMemberBits)
            ignoreResult(settings.setMemberBits(m_target, m_value, m_startBit, m_endBit));
        else
            ignoreResult(settings.setIntVariableBits(m_target, m_value, m_startBit, m_endBit));
    }

private:
    std::int32_t m_type;
    std::int32_t m_target = 0;  // member index or variable key
    std::int32_t m_value = 0;
    std::int32_t m_startBit = 0;
    std::int32_t m_endBit = 0;
};

// Types 8, 9 and 10: a variable's key (the whole int) and its value.
class ClanSettingsVariableEntry final : public SettingsEntry {
public:
    explicit ClanSettingsVariableEntry(std::int32_t type) : m_type(type) {}
    std::int32_t getType() const override { return m_type; }
    // The key comes first for all three types, then 4 bytes, 8 bytes or a string. A new variable
    // type needs its own branch here and in apply, or it is read as a string.
    void decode(Buffer& body) override {
        m_key = body.readInt();
        if (m_type == ClanSettingsDelta::SetIntVariable)
            m_value = body.readInt();
        else if (m_type == ClanSettingsDelta::SetLongVariable)
            m_value = body.readLong();
        else
            m_text = body.readString();
    }
    void apply(ClanSettings& settings) const override {
        // m_value is 64 bits wide to serve ints and longs alike. An int was sign-extended on
        // reading, so -1 is held as -1 and narrowing gives back exactly what was read.
        if (m_type == ClanSettingsDelta::SetIntVariable)
            ignoreResult(settings.setIntVariable(m_key, static_cast<std::int32_t>(m_value)));
        else if (m_type == ClanSettingsDelta::SetLongVariable)
            ignoreResult(settings.setLongVariable(m_key, m_value));
        else
            ignoreResult(settings.setStringVariable(m_key, m_text));
    }

private:
    std::int32_t m_type;
    std::int32_t m_key = 0;
    std::int64_t m_value = 0;
    std::string m_text;
};

// Maps a type number to a fresh, still undecoded entry. Classes that serve several types are told
// which one, because their layout or action depends on it. A type added to ClanSettingsDelta needs
// a case here, or a delta containing it is refused as a whole.
std::unique_ptr<SettingsEntry> makeSettingsEntry(std::int32_t type) {
    switch (type) {
        case ClanSettingsDelta::AddMember:
        case ClanSettingsDelta::AddMemberWithValue:
            return std::make_unique<ClanSettingsAddMember>(type ==
                                                           ClanSettingsDelta::AddMemberWithValue);
        case ClanSettingsDelta::SetMemberRank:
            return std::make_unique<ClanSettingsSetMemberRank>();
        case ClanSettingsDelta::AddBanned:
            return std::make_unique<ClanSettingsAddBanned>();
        case ClanSettingsDelta::SetBase:
            return std::make_unique<ClanSettingsSetBase>();
        case ClanSettingsDelta::RemoveMember:
        case ClanSettingsDelta::RemoveBanned:
        case ClanSettingsDelta::MakeOwner:
            return std::make_unique<ClanSettingsIndexEntry>(type);
        case ClanSettingsDelta::SetMemberBits:
        case ClanSettingsDelta::SetIntVariableBits:
            return std::make_unique<ClanSettingsBitsEntry>(type);
        case ClanSettingsDelta::SetIntVariable:
        case ClanSettingsDelta::SetLongVariable:
        case ClanSettingsDelta::SetStringVariable:
            return std::make_unique<ClanSettingsVariableEntry>(type);
        case ClanSettingsDelta::SetName:
            return std::make_unique<ClanSettingsSetName>();
        case ClanSettingsDelta::SetMemberFlag:
            return std::make_unique<ClanSettingsSetMemberFlag>();
        default:
            // Null marks the type as unknown, which makes decode give up on the delta.
            return nullptr;
    }
}

}  // namespace

// Reads the clan hash, the update number and then the entries. The result is all or nothing: a
// failure part way drops the entries already read, together with the delta.
std::unique_ptr<ClanSettingsDelta> ClanSettingsDelta::decode(Buffer& body, ErrorStatus& status) {
    auto delta = std::make_unique<ClanSettingsDelta>();
    delta->clanHash = body.readLong();
    delta->updateNumber = body.readInt();
    // Stays 0 unless the entry list meets a type without an entry class, and so tells the two
    // failures apart below. A header cut short also leaves it 0, because the overrun test skips
    // the entry list.
    std::int32_t unknownType = 0;
    if (!body.hasOverrun() && delta->m_entries.decode(body, makeSettingsEntry, unknownType))
        return delta;
    if (unknownType != 0)
        status.Fail("ClanSettingsDelta.decode - unknown entry type %d", unknownType);
    else
        status.Fail("ClanSettingsDelta.decode - the delta ends inside an entry");
    return nullptr;
}

void ClanSettingsDelta::applyToClanSettings(ClanSettings& settings) const {
    m_entries.applyTo(settings);
    // Counts on from the settings' own number, not from the delta's updateNumber. Adding as
    // unsigned keeps the step at the top of the range defined: 2147483647 goes to -2147483648
    // instead of overflowing a signed int.
    settings.updateNumber =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(settings.updateNumber) + 1);
}

}  // namespace mrth::tarnwick
