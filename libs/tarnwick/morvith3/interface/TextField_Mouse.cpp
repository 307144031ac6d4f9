// Selection by pointer presses and drags: repeated presses on one place
// select its word, then its line.
#include "tarnwick/morvith3/interface/TextField.h"

namespace mrth::tarnwick {

// Turns a point in the view into layout coordinates by adding the scroll and taking off the
// alignment offset: x 50, scrolled by 20 with an offset of 10, looks up 60. Gives 0 until the
// field is laid out.
std::size_t TextField::hitIndex(std::int32_t x, std::int32_t y) const {
    if (!laidOut) return 0;
    const std::int32_t ax = textAlignmentOffset(layout.m_alignX, viewWidth);
    const std::int32_t ay = textAlignmentOffset(layout.m_alignY, viewHeight);
    return layout.indexAt(scrollX + x - ax, scrollY + y - ay);
}

// Covers both ranges with the caret on the side of second. From a first word 10 to 15, a second of
// 4 to 8 gives anchor 15 and caret 4; one of 20 to 25 gives anchor 10 and caret 25.
void TextField::selectUnion(Range first, Range second) {
    if (second.start < first.start) {
        (void)setSelection(first.end, second.start);
    } else {
        (void)setSelection(first.start, second.end);
    }
}

void TextField::mousePress(std::int32_t x, std::int32_t y, bool ctrl, bool shift) {
    const std::size_t p = hitIndex(x, y);
    if (ctrl) {
        selectUnit = 1;
        if (shift) {
            selectUnion(wordRange(static_cast<std::size_t>(pressIndex)), wordRange(p));
        } else {
            selectWord(p);
        }
        return;
    }
    if (shift) {
        (void)setSelection(pressIndex, p);
        return;
    }
    // The first press collapses the selection, a second on the same index selects the word, and a
    // third finds a selection and takes the line.
    if (clickTimer > 0 && p == pressIndex) {
        const Range range = hasSelection() ? lineRange(p) : wordRange(p);
        // Must be set before setSelection, which changes what hasSelection answers.
        selectUnit = hasSelection() ? 2 : 1;
        (void)setSelection(range.start, range.end);
    } else {
        selectUnit = 0;
        (void)setSelection(p, p);
        pressIndex = p;
    }
    clickTimer = RepeatClickTicks;
}

void TextField::mouseDrag(std::int32_t x, std::int32_t y) {
    if (!laidOut || !focused) return;
    const std::size_t p = hitIndex(x, y);
    const auto from = static_cast<std::size_t>(pressIndex);
    switch (selectUnit) {
        case 0:
            (void)setSelection(anchor, p);
            break;
        case 1:
            selectUnion(wordRange(from), wordRange(p));
            break;
        default:
            selectUnion(lineRange(from), lineRange(p));
            break;
    }
}

}  // namespace mrth::tarnwick
