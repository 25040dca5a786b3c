// Whether this build runs under a sanitizer. Memory ways its checks cannot follow (objects
// outside the heap, memory left to the process's end or cleared at it) step aside there.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRIVOK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BRIVOK_SANITIZED 1
#endif
#endif
