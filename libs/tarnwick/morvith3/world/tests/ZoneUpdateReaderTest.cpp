/*
 * Sends zone updates through the test encoder and reads them back, once as single packets and once
 * as a batch, then checks some wire bytes by hand. One helper builds an update of each sub-kind
 * with telling values, and another compares two updates field by field. Refusals are covered
 * beside the good cases: bodies cut short, an unknown sub-kind and a packet type that belongs to
 * no update.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/ZoneUpdateReader.h"
#include "zoneupdates/ZoneUpdateEncoder.h"

namespace mrth::tarnwick {
namespace {

using test::ZoneUpdateEncoder;

// The buffer reads the vector's own bytes, so the vector has to outlive it and must not be resized
// meanwhile. Taking a non-const reference keeps a temporary from being passed.
Buffer readable(std::vector<std::uint8_t>& bytes) {
    return Buffer(bytes.data(), bytes.size(), Buffer::BorrowedBytes{});
}

// One update of every sub-kind with every field it carries set.
std::vector<ZoneUpdate> everyKind(std::int32_t baseX, std::int32_t baseY) {
    std::vector<ZoneUpdate> updates(ZoneUpdate::KindCount);
    for (std::int32_t kind = 0; kind < ZoneUpdate::KindCount; ++kind) {
        ZoneUpdate& u = updates[static_cast<std::size_t>(kind)];
        u.kind = kind;
        // The x offset is the kind modulo 8 and the y offset is 7 minus that, so the two always
        // differ and swapped coordinates show up. Kind 2 sits at base + 2 and base + 5.
        u.x = baseX + (kind % 8);
        u.y = baseY + 7 - (kind % 8);
    }
    auto& sound = updates[0];
    // An id of 40000 does not fit a signed 16-bit value, so reading it with a sign would turn it
    // negative.
    sound.radius = 5, sound.loopCount = 3, sound.id = 40000, sound.delay = 9;
    auto& added = updates[1];
    added.optionMask = 17, added.id = 1234, added.shape = 10, added.rotation = 3;
    auto& item = updates[2];
    item.secondTimer = 300, item.optionMask = 31, item.id = 995, item.flag = true;
    // The negative quantity checks that the sign survives the trip.
    item.firstTimer = 100, item.quantity = -5, item.kindByte = 2;
    auto& animation = updates[3];
    animation.shape = 2, animation.rotation = 1, animation.id = 808;
    auto& removed = updates[4];
    // The id has its top bit of 16 set, and the quantity needs more than 16 bits.
    removed.id = 0x8123, removed.quantity = 1000000;
    auto& mask = updates[5];
    mask.id = 4, mask.optionMask = 200;
    auto& quantity = updates[6];
    quantity.id = 7, quantity.quantity = 70, quantity.oldQuantity = 60;
    auto& form = updates[7];
    form.extentYA = -2, form.playerIndex = 2047, form.extentYB = 3, form.locationId = 4321;
    // The extents -128 and 127 are the two ends of a signed byte.
    form.extentXA = -128, form.end = 20, form.shape = 10, form.rotation = 1, form.start = 5;
    form.extentXB = 127;
    auto& projectile = updates[8];
    projectile.target = -(5 + 1), projectile.dy = -3, projectile.startHeight = 172;
    projectile.dx = 4, projectile.endOffset = 60, projectile.startDistance = 16;
    projectile.id = 90, projectile.endHeight = 124, projectile.slope = 15;
    projectile.startOffset = 30;
    auto& gone = updates[9];
    gone.shape = 0, gone.rotation = 2;
    auto& spot = updates[10];
    // 65535 is the largest unsigned 16-bit value.
    spot.delay = 65535, spot.id = 12, spot.height = 100;
    return updates;
}

// Also compares fields that the kind does not carry, so a reader that writes into the wrong field
// fails too. The kind is printed with a mismatch because the callers loop over many.
void expectSame(const ZoneUpdate& a, const ZoneUpdate& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.id, b.id) << a.kind;
    EXPECT_EQ(a.shape, b.shape) << a.kind;
    EXPECT_EQ(a.rotation, b.rotation) << a.kind;
    EXPECT_EQ(a.optionMask, b.optionMask) << a.kind;
    EXPECT_EQ(a.quantity, b.quantity) << a.kind;
    EXPECT_EQ(a.oldQuantity, b.oldQuantity) << a.kind;
    EXPECT_EQ(a.firstTimer, b.firstTimer) << a.kind;
    EXPECT_EQ(a.secondTimer, b.secondTimer) << a.kind;
    EXPECT_EQ(a.kindByte, b.kindByte) << a.kind;
    EXPECT_EQ(a.flag, b.flag) << a.kind;
    EXPECT_EQ(a.radius, b.radius) << a.kind;
    EXPECT_EQ(a.loopCount, b.loopCount) << a.kind;
    EXPECT_EQ(a.delay, b.delay) << a.kind;
    EXPECT_EQ(a.playerIndex, b.playerIndex) << a.kind;
    EXPECT_EQ(a.locationId, b.locationId) << a.kind;
    EXPECT_EQ(a.start, b.start) << a.kind;
    EXPECT_EQ(a.end, b.end) << a.kind;
    EXPECT_EQ(a.extentXA, b.extentXA) << a.kind;
    EXPECT_EQ(a.extentXB, b.extentXB) << a.kind;
    EXPECT_EQ(a.extentYA, b.extentYA) << a.kind;
    EXPECT_EQ(a.extentYB, b.extentYB) << a.kind;
    EXPECT_EQ(a.target, b.target) << a.kind;
    EXPECT_EQ(a.dx, b.dx) << a.kind;
    EXPECT_EQ(a.dy, b.dy) << a.kind;
    EXPECT_EQ(a.startHeight, b.startHeight) << a.kind;
    EXPECT_EQ(a.endHeight, b.endHeight) << a.kind;
    EXPECT_EQ(a.startOffset, b.startOffset) << a.kind;
    EXPECT_EQ(a.endOffset, b.endOffset) << a.kind;
    EXPECT_EQ(a.slope, b.slope) << a.kind;
    EXPECT_EQ(a.startDistance, b.startDistance) << a.kind;
    EXPECT_EQ(a.height, b.height) << a.kind;
}

TEST(ZoneUpdateReader, EverySingleUpdateReadsBackWhole) {
    for (const ZoneUpdate& sent : everyKind(48, 56)) {
        auto packet = ZoneUpdateEncoder::encodeSingle(sent, 48, 56);
        EXPECT_EQ(ZoneUpdate::kindOfPacket(packet.type), sent.kind);
        Buffer body = readable(packet.body);
        ZoneUpdate read;
        ASSERT_TRUE(ZoneUpdateReader::readBody(sent.kind, body, 48, 56, read)) << sent.kind;
        // The reader must use up the body exactly, since in a batch the next update begins right
        // where this one ends.
        EXPECT_EQ(body.remaining(), 0u) << sent.kind;
        expectSame(read, sent);

        // Every shorter body is refused.
        for (std::size_t cut = 0; cut < packet.body.size(); ++cut) {
            // Offers only the first bytes of the same body, starting from none at all, so each
            // possible cut is tried.
            Buffer shortBody(packet.body.data(), cut, Buffer::BorrowedBytes{});
            EXPECT_FALSE(ZoneUpdateReader::readBody(sent.kind, shortBody, 48, 56, read));
        }
    }
    EXPECT_EQ(ZoneUpdate::kindOfPacket(73), -1);
}

TEST(ZoneUpdateReader, BatchReadsInOrderAndRefusesAnUnknownSubKind) {
    const auto updates = everyKind(96, 96);
    auto batch = ZoneUpdateEncoder::encodeBatch(96, 96, updates);
    Buffer packet = readable(batch.body);
    std::int32_t baseX = 0, baseY = 0;
    std::vector<ZoneUpdate> read;
    ASSERT_TRUE(ZoneUpdateReader::readBatch(packet, baseX, baseY, read));
    EXPECT_EQ(baseX, 96);
    EXPECT_EQ(baseY, 96);
    ASSERT_EQ(read.size(), updates.size());
    for (std::size_t i = 0; i < read.size(); ++i) expectSame(read[i], updates[i]);

    // Two removals of one zone.
    ZoneUpdate first;
    first.kind = ZoneUpdate::LocationRemoved, first.x = 97, first.y = 98, first.shape = 0;
    ZoneUpdate second = first;
    // The second removal keeps y = 98 and changes x and shape, so the two entries can be told
    // apart after reading.
    second.x = 100, second.shape = 10;
    auto removals = ZoneUpdateEncoder::encodeBatch(96, 96, {first, second});
    Buffer removalPacket = readable(removals.body);
    ASSERT_TRUE(ZoneUpdateReader::readBatch(removalPacket, baseX, baseY, read));
    // The vector still held the earlier batch, so a size of 2 shows that reading replaces its
    // contents instead of appending.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].x, 100);
    EXPECT_EQ(read[1].shape, 10);

    // A sub-kind byte 11 mid-batch ends it with a refusal.
    std::vector<std::uint8_t> bad = removals.body;
    // Two bytes of zone base and three of the first removal come before this point, so the 11
    // lands where the second update's sub-kind is expected.
    bad.insert(bad.begin() + 2 + 3, {11, 0, 0});
    Buffer badPacket = readable(bad);
    EXPECT_FALSE(ZoneUpdateReader::readBatch(badPacket, baseX, baseY, read));
}

TEST(ZoneUpdateReader, PositionBytesAndWireForms) {
    ZoneUpdate update;
    // Position 0x7F from (96, 96) is (103, 103); bit 7 is ignored.
    for (const auto& [position, x, y] :
         {std::tuple{0x7F, 103, 103}, std::tuple{0x80, 96, 96}, std::tuple{0x88, 96, 96}}) {
        // The first byte is a zero shape and rotation, the second the position. Each offset takes
        // three bits: 0x7F gives 7 and 7, and 0x88 gives 0 and 0, so bit 3 is ignored as well as
        // bit 7.
        std::vector<std::uint8_t> body{0, static_cast<std::uint8_t>(position)};
        Buffer buffer = readable(body);
        ASSERT_TRUE(
            ZoneUpdateReader::readBody(ZoneUpdate::LocationRemoved, buffer, 96, 96, update));
        EXPECT_EQ(update.x, x);
        EXPECT_EQ(update.y, y);
    }

    // Target bytes FF FF FF: -1.
    std::vector<std::uint8_t> projectile(16, 0);
    // The three bytes form one signed 24-bit number; without the sign they would read as 16777215.
    projectile[0] = projectile[1] = projectile[2] = 0xFF;
    Buffer buffer = readable(projectile);
    ASSERT_TRUE(ZoneUpdateReader::readBody(ZoneUpdate::ProjectileLaunched, buffer, 0, 0, update));
    EXPECT_EQ(update.target, -1);

    // Zone base: y first for 58, x first (negated) for 28.
    auto base = ZoneUpdateEncoder::encodeZoneBase(200, 16);
    // Both bytes are 128 minus the coordinate. For y that is 128 - 16 = 112, and for x it is -72,
    // which wraps to 184; reading takes 128 - 184 = -56 back to 200 as an unsigned byte.
    EXPECT_EQ(base.body, (std::vector<std::uint8_t>{112, static_cast<std::uint8_t>(128 - 200)}));
    Buffer basePacket = readable(base.body);
    std::int32_t baseX = 0, baseY = 0;
    ASSERT_TRUE(ZoneUpdateReader::readZoneBase(basePacket, baseX, baseY));
    EXPECT_EQ(baseX, 200);
    EXPECT_EQ(baseY, 16);
    auto clear = ZoneUpdateEncoder::encodeZoneClear(200, 16);
    Buffer clearPacket = readable(clear.body);
    ASSERT_TRUE(ZoneUpdateReader::readZoneClear(clearPacket, baseX, baseY));
    EXPECT_EQ(baseX, 200);
    // Holds just the first byte of the clear packet, too little for both coordinates, so the read
    // must fail.
    Buffer empty(clear.body.data(), 1, Buffer::BorrowedBytes{});
    EXPECT_FALSE(ZoneUpdateReader::readZoneClear(empty, baseX, baseY));
}

}  // namespace
}  // namespace mrth::tarnwick
