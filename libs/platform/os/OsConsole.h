#pragma once
// Standard streams of the process, as the log sink and reporters use them.

#include <cstddef>

namespace mrth::os {

enum class Stream { Out, Error };

// True when the stream is attached to a terminal (colours and titles apply).
bool IsTerminal(Stream stream);

// True while a tracer (debugger) is attached to the process.
bool IsDebuggerAttached();

// Writes all bytes, retrying short writes; safe inside a signal handler.
void WriteAll(Stream stream, const char* bytes, std::size_t length);

}  // namespace mrth::os
