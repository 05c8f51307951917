// An X2 plug-in whose factory never returns: a plug-in call that is stuck for good.
#include <unistd.h>

extern "C"
{
    __attribute__((visibility("default"))) int sbPlugInName2(void*)
    {
        return 0;
    }

    __attribute__((visibility("default"))) int sbPlugInFactory2(const char*, const int&, void*, void*, void*, void*,
                                                                void*, void*, void*, void**)
    {
        for (;;)
            pause();
    }
}
