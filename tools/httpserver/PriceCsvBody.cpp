/*
 * Builds the list as text in the order given; an empty vector yields just the header line.
 */
#include "httpserver/PriceCsvBody.h"

namespace mrth::test {

std::string EncodePriceCsv(const std::vector<PriceCsvLine>& lines) {
    std::string body = std::string(PriceCsvHeader) + "\n";
    for (const PriceCsvLine& line : lines)
        body += std::to_string(line.item) + "," + std::to_string(line.price) + "\n";
    return body;
}

}  // namespace mrth::test
