#ifndef VORK_TESTS_FAKES_BOUNDED_COPY_H
#define VORK_TESTS_FAKES_BOUNDED_COPY_H

#include <algorithm>
#include <cstring>
#include <string>

// Copies text into a host-style out buffer: at most size - 1 characters, then a
// terminating zero. A null buffer or a size below 1 receives nothing.
inline void copyBounded(const std::string& text, char* out, int size)
{
    if (!out || size < 1)
        return;
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

#endif
