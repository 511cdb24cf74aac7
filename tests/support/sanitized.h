// Whether the build runs under AddressSanitizer, where every run is many
// times slower: a test that repeats a run over generated inputs runs fewer.
#pragma once

namespace popr::testkit {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif
#else
inline constexpr bool Sanitized = false;
#endif

}  // namespace popr::testkit
