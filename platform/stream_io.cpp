/*
 * Turns integers, booleans and strings into little-endian bytes on a TStream and back. Wider forms
 * are built from the byte and integer ones, and all go through WriteBuffer or ReadBuffer, so a
 * short transfer raises instead of returning. No type tags are written: a reader must call the
 * counterparts in the order the writer used.
 */
#include "stream_io.h"
#include "exceptions.h"

void StreamWriteByte(TStream& s, uint8_t v)
{
    s.WriteBuffer(&v, 1);
}

void StreamWriteWord(TStream& s, uint16_t v)
{
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    s.WriteBuffer(b, 2);
}

void StreamWriteInteger(TStream& s, int32_t v)
{
    // Shifting the unsigned form keeps negative values well defined: -2 goes out as FE FF FF FF.
    uint32_t u = uint32_t(v);
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    s.WriteBuffer(b, 4);
}

void StreamWriteShortString(TStream& s, std::string_view v)
{
    if (v.size() > 255)
        v = v.substr(0, 255);
    StreamWriteByte(s, uint8_t(v.size()));
    s.WriteBuffer(v.data(), int64_t(v.size()));
}

void StreamWriteLongString(TStream& s, std::string_view v)
{
    StreamWriteInteger(s, int32_t(v.size()));
    s.WriteBuffer(v.data(), int64_t(v.size()));
}

void StreamWriteBoolean(TStream& s, bool v)
{
    StreamWriteInteger(s, v ? 1 : 0);
}

uint8_t StreamReadByte(TStream& s)
{
    uint8_t v;
    s.ReadBuffer(&v, 1);
    return v;
}

uint16_t StreamReadWord(TStream& s)
{
    uint8_t b[2];
    s.ReadBuffer(b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

int32_t StreamReadInteger(TStream& s)
{
    uint8_t b[4];
    s.ReadBuffer(b, 4);
    // Each byte is widened first, since a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

std::string StreamReadShortString(TStream& s)
{
    uint8_t n = StreamReadByte(s);
    std::string v(n, '\0');
    s.ReadBuffer(v.data(), n);
    return v;
}

std::string StreamReadLongString(TStream& s, int64_t maxLength)
{
    int32_t n = StreamReadInteger(s);
    // Checked before the string is allocated, so a damaged length cannot claim a huge block.
    if (n < 0 || n > maxLength || n > s.Remaining())
        throw EReadError("Stream read error");
    std::string v(size_t(n), '\0');
    s.ReadBuffer(v.data(), n);
    return v;
}

bool StreamReadBoolean(TStream& s)
{
    return StreamReadInteger(s) != 0;
}

int32_t StreamReadCount(TStream& s, int32_t maxCount)
{
    int32_t n = StreamReadInteger(s);
    if (n < 0 || n > maxCount)
        throw EReadError("Invalid count in stream");
    return n;
}
