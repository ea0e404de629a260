/* What the fixture plug-ins share: the path of their own library, which names the files beside it that a
   test reads and writes. */
#ifndef FIXTURE_SELF_H
#define FIXTURE_SELF_H
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <stdio.h>

/* The library's own file name followed by suffix, in buffer. */
static inline const char* FixtureFileBeside(void* anySymbol, const char* suffix, char* buffer, size_t size)
{
    Dl_info info;
    if (!dladdr(anySymbol, &info) || !info.dli_fname)
        return NULL;
    snprintf(buffer, size, "%s%s", info.dli_fname, suffix);
    return buffer;
}

#endif
