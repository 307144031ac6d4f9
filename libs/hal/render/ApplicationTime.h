#pragma once
// Application time as the render device sees it: seconds since the
// application started, set once per frame by the application's frame update
// (from its frame clock) and read by any thread. Programs and vertex arrays
// keep it as their last-use time. Tests set it directly.

namespace mrth::render {

// 0 until the application first sets it.
float ApplicationSeconds();
void SetApplicationSeconds(float seconds);

}  // namespace mrth::render
