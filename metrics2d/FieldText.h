// printf-style formatting of a result field's text.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zepris {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline std::string FieldText(const char* format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would need, so it is capped here: 200 wanted
    // characters give the first 127. A formatting error gives an empty string.
    return n < 0 ? std::string() : std::string(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
}

}  // namespace zepris
