// What the Microsoft-ABI objects need of a C++ runtime they do not have: the C library's heap
// behind new and delete, and the marker of floating-point use.
#include <new>

extern "C"
{
    void* malloc(std::size_t size);
    void free(void* memory);
    // Referenced by every object that uses floating point.
    int _fltused = 0;
}

const std::nothrow_t std::nothrow{};

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}

void operator delete(void* memory) noexcept
{
    free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    free(memory);
}
