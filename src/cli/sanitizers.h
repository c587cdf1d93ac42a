#pragma once

namespace imbrix {

// Built with AddressSanitizer, which reserves terabytes of shadow memory and
// checks for leaks at exit.
constexpr bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace imbrix
