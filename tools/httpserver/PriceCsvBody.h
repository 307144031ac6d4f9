#pragma once
// The body of a trading-post price list: a header line, then one
// "item,price" line per item, every line ended by a line feed. Numbers go
// out as given, so tests can write items and prices the client must skip.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct PriceCsvLine {
    std::int64_t item = 0;
    std::int64_t price = 0;
};

inline constexpr const char* PriceCsvHeader = "id,price";
inline constexpr const char* PriceCsvType = "text/csv";

std::string EncodePriceCsv(const std::vector<PriceCsvLine>& lines);

}  // namespace mrth::test
