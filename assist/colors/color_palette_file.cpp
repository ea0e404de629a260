/*
 * Reads a RIFF palette into a list of colours, from a named file or an open stream. The list is
 * emptied first and filled after the last read has succeeded, so a stream that breaks off leaves
 * no partial palette.
 */
#include "color_palette_file.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/strutil.h"
#include <cstring>
#include <sys/stat.h>

void TColorPaletteFile::LoadFromFile(const std::string& fileName)
{
    // A folder would open and then fail to read, and a fifo would block: only regular files are palettes.
    struct stat st;
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(), "Not a regular file"));
    TFileStream stream(fileName, fmOpenRead);
    LoadFromStream(stream);
}

void TColorPaletteFile::LoadFromStream(TStream& stream)
{
    Clear();
    char form[12];
    if (stream.Read(form, sizeof form) != sizeof form)
        return;
    if (std::memcmp(form, "RIFF", 4) != 0 || std::memcmp(form + 8, "PAL ", 4) != 0)
        return;
    unsigned char chunk[12];
    if (stream.Read(chunk, sizeof chunk) != sizeof chunk)
        return;
    // The entry count is stored low byte first: bytes 2 and 1 mean 258 entries, hence 1032 bytes
    // to read.
    const size_t n = size_t(chunk[10]) | size_t(chunk[11]) << 8;
    std::vector<unsigned char> entries(4 * n);
    if (stream.Read(entries.data(), int64_t(entries.size())) != int64_t(entries.size()))
        return;
    items_.resize(n);
    for (size_t i = 0; i < n; ++i)
        items_[i] = {entries[4 * i], entries[4 * i + 1], entries[4 * i + 2], entries[4 * i + 3]};
}
