// Whole-file reading with a size cap, and atomic writing through a temporary file in the same folder.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Files larger than this are refused by readers that take a whole file into memory.
constexpr int64_t kMaxWholeFileSize = int64_t(1) << 31;

// Reads a regular file whole. EFOpenError when it cannot be opened, is not a regular file or exceeds maxSize.
std::string ReadWholeFile(const std::string& path, int64_t maxSize = kMaxWholeFileSize);

// Writes bytes to a temporary file beside path and renames it over path, keeping path's permissions.
// On failure the old file stays whole and EFCreateError "Cannot create file \"%s\". %s" is raised.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
