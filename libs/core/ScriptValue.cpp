/*
 * Copies tagged values by looking at the source's kind, so payload parts that kind does not use
 * are not carried over.
 */
#include "core/ScriptValue.h"

namespace mrth {

ScriptValue::ScriptValue(const ScriptValue& other) : m_kind(other.m_kind), m_text(other.m_text) {
    // An unused payload keeps its zero default from the class.
    if (m_kind == Kind::Integer) m_integer = other.m_integer;
    if (m_kind == Kind::Composite) m_composite = other.m_composite;
}

ScriptValue& ScriptValue::operator=(const ScriptValue& other) {
    if (this == &other) return *this;
    switch (other.m_kind) {
        case Kind::Integer:
            m_integer = other.m_integer;
            m_text.clear();
            break;
        case Kind::Text:
            m_text = other.m_text;
            break;
        case Kind::Composite:
            m_composite = other.m_composite;
            m_text.clear();
            break;
        default:
            // A None source changes only the kind; the earlier text stays in place.
            break;
    }
    m_kind = other.m_kind;
    return *this;
}

}  // namespace mrth
