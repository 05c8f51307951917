// An X2 plug-in whose factory crashes, as a plug-in that reads a null service would.
#include <csignal>

extern "C"
{
    __attribute__((visibility("default"))) int sbPlugInName2(void*)
    {
        return 0;
    }

    __attribute__((visibility("default"))) int sbPlugInFactory2(const char*, const int&, void*, void*, void*, void*,
                                                                void*, void*, void*, void**)
    {
        std::raise(SIGSEGV);
        return 0;
    }
}
