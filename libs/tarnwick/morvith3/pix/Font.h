#pragma once
// A bitmap font: glyph images and metrics, drawn with markup tags. Shared
// through std::shared_ptr.
//
// Only the record is here until font decoding and text drawing land; the
// definitions hold fonts and hand them to the drawing seams.

namespace mrth::tarnwick {

struct Font {};

}  // namespace mrth::tarnwick
