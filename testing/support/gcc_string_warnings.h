#pragma once

// GCC 12 inlines std::string concatenations in optimised builds and then warns
// of a copy of an impossible size: a known false positive, reported as
// -Wrestrict, -Wstringop-overflow or -Warray-bounds depending on which check
// sees it first. Warnings are errors, so test code that builds strings that
// way silences the three between these two lines, and nowhere else.
#if defined(__GNUC__) && !defined(__clang__)
#define PELKO_FALSE_STRING_WARNINGS_OFF                                                                                \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")                                    \
        _Pragma("GCC diagnostic ignored \"-Wstringop-overflow\"") _Pragma("GCC diagnostic ignored \"-Warray-bounds\"")
#define PELKO_FALSE_STRING_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define PELKO_FALSE_STRING_WARNINGS_OFF
#define PELKO_FALSE_STRING_WARNINGS_ON
#endif
