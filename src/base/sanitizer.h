// Whether this build runs under AddressSanitizer, for the few places that
// must know: an address-space limit means nothing beside its reserved shadow
// memory, and its allocator holds no lock across fork().
#ifndef NEWSBRIEF_BASE_SANITIZER_H_
#define NEWSBRIEF_BASE_SANITIZER_H_

namespace base {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace base

#endif  // NEWSBRIEF_BASE_SANITIZER_H_
