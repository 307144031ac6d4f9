/*
 * Reads the target list of a multi-definition and picks one target from it by the current value of
 * a variable bit or player variable.
 */
#include "tarnwick/morvith3/config/MultiTarget.h"

#include "tarnwick/morvith3/config/RecordFields.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint64_t TargetBytes = 2;

}  // namespace

bool MultiTarget::decode(Buffer& buffer, Default withDefault) {
    m_varbit = readOptionalShort(buffer);
    m_varp = readOptionalShort(buffer);
    const std::int32_t fallback = withDefault == Default::Read ? readOptionalShort(buffer) : -1;
    const std::int32_t count = buffer.readUnsignedByte();
    if (buffer.hasOverrun()) return false;
    // The count byte is one less than the number of targets: a 2 means 3 targets in 6 bytes, and
    // m_ids gets 4 entries with the default last.
    const auto targets = static_cast<std::uint64_t>(count) + 1;
    if (targets > buffer.remaining() / TargetBytes) return false;
    m_ids.assign(targets + 1, -1);
    for (std::uint64_t i = 0; i < targets; ++i) m_ids[i] = readOptionalShort(buffer);
    m_ids.back() = fallback;
    return true;
}

std::int32_t MultiTarget::selectorValue() const {
    // The varbit wins when both are set; the varp is then not read.
    if (m_varbit != -1) return getVarbit(m_varbit);
    if (m_varp != -1) return readVarp(m_varp);
    return -1;
}

std::int32_t MultiTarget::targetAt(std::int32_t index) const {
    // Without targets there is no default to fall back to.
    if (m_ids.empty()) return -1;
    // With 4 entries, indexes 0 to 2 pick targets, while 3, or the -1 of a missing selector, gives
    // the default.
    const auto last = static_cast<std::int64_t>(m_ids.size()) - 1;
    if (index >= 0 && index < last) return m_ids[static_cast<std::size_t>(index)];
    return m_ids.back();
}

}  // namespace mrth::tarnwick
