#pragma once
// The largest answer body each user of HttpRequest keeps. A larger answer is
// refused as it arrives (an announced length before any of the body), so a
// broken or hostile server costs at most this much memory, and what reads
// the body afterwards on the logic thread reads at most this much.

#include <cstdint>

namespace mrth::tarnwick::HttpBodyLimits {

constexpr std::uint64_t KibiBytes = 1024;
constexpr std::uint64_t MebiBytes = 1024 * KibiBytes;

// A request whose owner sets nothing.
constexpr std::uint64_t DefaultBytes = 1 * MebiBytes;
// A hiscore page: one short CSV line per skill and activity (a few
// hundred bytes in all).
constexpr std::uint64_t HiscorePageBytes = 64 * KibiBytes;
// The trading post's price list: "item,price" lines for at most 65,534
// items, about 1.1 MB in full.
constexpr std::uint64_t PriceListBytes = 4 * MebiBytes;
// An interface or web-message image (PNG).
constexpr std::uint64_t WebImageBytes = 4 * MebiBytes;
// A web message (JSON) and the web configuration document.
constexpr std::uint64_t WebMessageBytes = 256 * KibiBytes;
constexpr std::uint64_t WebConfigBytes = 1 * MebiBytes;
// Sign-in, token and platform-ticket answers (JSON or a short text).
constexpr std::uint64_t SignInReplyBytes = 64 * KibiBytes;
// The world list: a record of a few dozen bytes per world.
constexpr std::uint64_t WorldListBytes = 1 * MebiBytes;
// The answer to an error report, which nothing reads.
constexpr std::uint64_t ErrorReportReplyBytes = 16 * KibiBytes;
// One cache group over HTTP: the largest response the TCP download takes.
constexpr std::uint64_t CacheGroupBytes = 64 * MebiBytes;

}  // namespace mrth::tarnwick::HttpBodyLimits
