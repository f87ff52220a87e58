#pragma once

// TINCTA_API marks the library's public classes and functions. Building the
// library defines TINCTA_BUILDING_LIBRARY (the build does this, never a user),
// so the same headers export from the DLL and import into its users; on other
// platforms the library is built with hidden visibility and only marked
// symbols are visible.
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(TINCTA_BUILDING_LIBRARY)
#define TINCTA_API __declspec(dllexport)
#else
#define TINCTA_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define TINCTA_API __attribute__((visibility("default")))
#else
#define TINCTA_API
#endif
