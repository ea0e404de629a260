// A fuzz target's own assertion: it also holds in builds with NDEBUG, and names the line that failed.
#pragma once
#include <cstdio>
#include <cstdlib>

inline void FuzzCheckAt(bool ok, int line)
{
    if (!ok) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define Check(ok) FuzzCheckAt(ok, __LINE__)
