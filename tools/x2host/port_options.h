#ifndef X2HOST_PORT_OPTIONS_H
#define X2HOST_PORT_OPTIONS_H

#include <cstdio>
#include <cstring>

// The value after "-DTR_CONTROL" in the option text a driver hands to open(): 1 raises DTR, 0
// lowers it, -1 leaves it.
inline int dtrControl(const char* session)
{
    if (!session)
        return -1;
    const char* option = std::strstr(session, "-DTR_CONTROL");
    if (!option)
        return -1;
    int value = -1;
    return std::sscanf(option + std::strlen("-DTR_CONTROL"), " %d", &value) == 1 ? value : -1;
}

#endif
