/* What the fixture plug-ins share: the path of their own library, which names the files beside it that a
   test reads and writes. */
#ifndef FIXTURE_SELF_H
#define FIXTURE_SELF_H
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The library's own file name followed by suffix, in buffer. A library loaded through its folder's
   descriptor is known as "/proc/self/fd/N/NAME": that path names the file. */
static inline const char* FixtureFileBeside(void* anySymbol, const char* suffix, char* buffer, size_t size)
{
    Dl_info info;
    char real[PATH_MAX];
    if (!dladdr(anySymbol, &info) || !info.dli_fname)
        return NULL;
    const char* name = info.dli_fname;
    if (strncmp(name, "/proc/self/fd/", 14) == 0) {
        if (!realpath(name, real))
            return NULL;
        name = real;
    }
    const int length = snprintf(buffer, size, "%s%s", name, suffix);
    return length >= 0 && (size_t)length < size ? buffer : NULL;
}

/* Appends a line to "<library>.loaded": a test sees which files' code ran. */
static inline void FixtureNoteLoad(void* anySymbol)
{
    char path[4096];
    if (!FixtureFileBeside(anySymbol, ".loaded", path, sizeof path))
        return;
    FILE* out = fopen(path, "a");
    if (out) {
        fputs("loaded\n", out);
        fclose(out);
    }
}

#endif
