#pragma once
// A per-thread registry of values keyed by the address of a key object, each
// with an optional destroy callback. Values still set when the thread ends go
// to their callbacks in key (address) order. A registered value must not
// live in the thread's block pools, which may be gone by then. Other
// thread-local objects may still use the registry as their thread ends:
// after the values have gone a look-up finds nothing, and a value set then
// goes to its callback at once.

namespace mrth {

using ThreadLocalDestroy = void (*)(void* value);

// The calling thread's value under key, or null.
void* GetThreadLocalValue(const void* key);

// Present key: destroy, when not null, is first called with the previous
// value (unless it is the value being set); then a non-null value replaces
// value and callback, a null value removes the entry. Absent key: a non-null
// value is inserted with destroy; a null value does nothing.
void SetThreadLocalValue(const void* key, void* value, ThreadLocalDestroy destroy);

}  // namespace mrth
