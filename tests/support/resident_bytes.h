// The bytes of the process that are in memory now, from /proc/self/statm (0 where it cannot be read).
#pragma once
#include <cstddef>
#include <cstdio>
#include <unistd.h>

inline size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}
