#ifndef VORK_CONTROLLER_BOUNDED_COPY_H
#define VORK_CONTROLLER_BOUNDED_COPY_H

#include <algorithm>
#include <cstring>
#include <string_view>

// Copies text into a host-style out buffer: at most size - 1 bytes, then a terminating zero;
// nothing past that. A null buffer or a size below 1 receives nothing.
inline void copyBounded(std::string_view text, char* out, int size)
{
    if (!out || size < 1)
        return;
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

#endif
