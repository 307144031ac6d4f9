#pragma once
// Marks pool memory that no caller holds, so that the address sanitizer
// reports a use of it; nothing in other builds.

#if defined(MRTH_ASAN)
#include <sanitizer/asan_interface.h>
#define MRTH_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define MRTH_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#define MRTH_IS_POISONED(address) (__asan_address_is_poisoned(address) != 0)
#else
#define MRTH_POISON(address, bytes) ((void)(address), (void)(bytes))
#define MRTH_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#define MRTH_IS_POISONED(address) ((void)(address), false)
#endif
