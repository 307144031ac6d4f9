#pragma once
// The fields of one highlight file record, separated by ','.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

class HighlightRecordReader {
public:
    explicit HighlightRecordReader(std::string_view record) : m_text(record) {}

    // The next field's value when it is decimal digits only and fits an
    // int; -1 otherwise (an empty field, a sign, a space, past the end).
    std::int32_t nextInt();
    // Plane, x and y within the square (plane 0..3, x and y 0..63) as the
    // packed world coordinate; -1 when a field fails or the square lies
    // outside the normal world.
    std::int32_t nextCoord(std::int32_t squareX, std::int32_t squareY);

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

}  // namespace mrth::tarnwick
