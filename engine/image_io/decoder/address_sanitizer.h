#pragma once
// TL_ADDRESS_SANITIZER is defined in a build under AddressSanitizer (GCC or clang), whose runtime
// needs a few things of the process the decoder otherwise refuses itself.
#if defined(__SANITIZE_ADDRESS__)
#define TL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_ADDRESS_SANITIZER 1
#endif
#endif
