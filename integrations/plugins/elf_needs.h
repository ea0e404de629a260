// What an ELF shared object asks of the dynamic loader before any of its code runs: the libraries it
// needs (DT_NEEDED) and the folders they are looked for in (DT_RUNPATH, DT_RPATH), read through its
// program headers as the loader reads them, every offset and size checked against the file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TElfNeeds {
    std::vector<std::string> Needed;
    std::vector<std::string> RunPath; // the folders of DT_RUNPATH, in order
    std::vector<std::string> RPath;   // of DT_RPATH, which the loader uses only where there is no DT_RUNPATH
    bool HasRunPath = false;
};

enum class TElfRead {
    Read,     // an object of this system's kind: needs is filled in
    NotOurs,  // not ELF, or of another class or byte order: the loader refuses it by itself
    Damaged,  // of this system's kind, but its headers or its dynamic section do not hold together
};

// Reads from an object of size bytes through read(offset, count, out), which gives false when it cannot;
// needs is empty unless the object was read.
TElfRead ReadElfNeeds(uint64_t size, const std::function<bool(uint64_t offset, size_t count, void* out)>& read,
                      TElfNeeds& needs);
// The same over an open file, read with pread.
TElfRead ReadElfNeeds(int fd, TElfNeeds& needs);
// The same over bytes in memory.
TElfRead ReadElfNeeds(std::string_view bytes, TElfNeeds& needs);
