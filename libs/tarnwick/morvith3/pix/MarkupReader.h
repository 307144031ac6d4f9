#pragma once
// Reads marked-up UTF-8 one item at a time: a character (as its code page
// byte), a tag, or the end. A '<' opens a tag up to the next '>'; a text
// ending inside an open tag ends there. "lt" and "gt" come back as the
// characters '<' and '>' with their tag's bytes. A four-byte sequence is one
// '?'; a sequence cut short or broken is '?' for its first byte.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Cp1252.h"

namespace mrth::tarnwick {

struct MarkupItem {
    enum class Kind : std::uint8_t { Character, Tag, End };
    Kind kind = Kind::End;
    // The code page byte as decoded (160 kept); for a tag, unused.
    std::uint8_t c = 0;
    // The item's bytes in the text ("<...>" whole for a tag).
    std::size_t begin = 0;
    std::size_t end = 0;
    // The tag's name without its brackets.
    std::string_view tag;
};

class MarkupReader {
public:
    explicit MarkupReader(std::string_view text) : m_text(text) {}

    bool next(MarkupItem& item) {
        const std::size_t size = m_text.size();
        if (m_position >= size) return false;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_text.data());
        const std::uint8_t lead = bytes[m_position];
        item.begin = m_position;
        if (lead == '<') {
            const std::size_t close = m_text.find('>', m_position + 1);
            if (close == std::string_view::npos) {
                m_position = size;
                return false;
            }
            item.tag = m_text.substr(m_position + 1, close - m_position - 1);
            m_position = close + 1;
            item.end = m_position;
            if (item.tag == "lt" || item.tag == "gt") {
                item.kind = MarkupItem::Kind::Character;
                item.c = item.tag[0] == 'l' ? '<' : '>';
            } else {
                item.kind = MarkupItem::Kind::Tag;
            }
            return true;
        }
        item.kind = MarkupItem::Kind::Character;
        if (lead < 0x80) {
            item.c = lead;
            m_position += 1;
        } else {
            item.c = decodeWide(bytes, size);
        }
        item.end = m_position;
        return true;
    }

private:
    static bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

    std::uint8_t decodeWide(const std::uint8_t* bytes, std::size_t size) {
        const std::uint8_t lead = bytes[m_position];
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead >= 0xC0 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            length = 4;
        }
        if (length == 0 || size - m_position < length) {
            m_position += 1;
            return '?';
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (!continuation(bytes[m_position + i])) {
                m_position += 1;
                return '?';
            }
            value = value << 6 | (bytes[m_position + i] & 0x3Fu);
        }
        m_position += length;
        if (length == 4) return '?';  // above U+FFFF
        return UnicodeToCp1252(static_cast<std::uint16_t>(value));
    }

    std::string_view m_text;
    std::size_t m_position = 0;
};

}  // namespace mrth::tarnwick
