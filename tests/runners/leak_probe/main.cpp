#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

void* volatile kept;

int leakInADriver()
{
    void* driver = dlopen(PROBE_DRIVER, RTLD_NOW | RTLD_LOCAL);
    if (!driver) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto setUp = reinterpret_cast<void (*)()>(dlsym(driver, "probeSetUp"));
    if (!setUp)
        return 2;
    setUp();
    dlclose(driver);
    return 0;
}

__attribute__((noinline)) void leakHere()
{
    kept = new char[128];
    kept = nullptr;
}

// The allocation leaves copies of the lost pointer in the stack below the
// caller, and the leak check at exit counts every word of the stack it
// scans as a reference: wiped, no stale copy can hide the leak.
__attribute__((noinline)) void wipeTheStackBelow()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "driver") == 0)
        return leakInADriver();
    if (argc == 2 && std::strcmp(argv[1], "own") == 0) {
        leakHere();
        wipeTheStackBelow();
        return 0;
    }
    std::fprintf(stderr, "usage: leak_probe driver|own\n");
    return 2;
}
