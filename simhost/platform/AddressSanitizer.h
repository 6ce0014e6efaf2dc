// Whether this build runs under AddressSanitizer, which gcc and clang each
// tell in their own way: such a build cannot copy a module's data (its
// globals lie between poisoned redzones) nor bear a limit on address space.
#pragma once

namespace simhost {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace simhost
