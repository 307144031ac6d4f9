#pragma once
// Ops 7500-7599: finding database rows by a column value or by table,
// narrowing the result, stepping through it and reading a row's column.
// The result (dbResult, dbCursor, dbTable) lives in the VM between ops and
// runs. Every failure sets code 1 without a message and aborts the run,
// including a negative tuple number and a column the table lacks.

#include <cstdint>

namespace mrth::tarnwick {

class ScriptVM;
enum class ScriptOpResult : std::int32_t;

class ScriptOps7500 {
public:
    static ScriptOpResult execute(ScriptVM& vm, std::int32_t opcode, bool secondary);
};

}  // namespace mrth::tarnwick
