#pragma once
// Whether this build runs under AddressSanitizer (gcc says so with a macro,
// clang through __has_feature): its allocator then stands in for glibc's.

namespace sanitizers {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace sanitizers
