// Little-endian primitives shared by every stream form of the editor family.
#pragma once
#include "streams.h"
#include <cstdint>
#include <string>
#include <string_view>

void StreamWriteByte(TStream& s, uint8_t v);
void StreamWriteWord(TStream& s, uint16_t v);
void StreamWriteInteger(TStream& s, int32_t v);
// A length byte and at most 255 characters: longer text is cut so the stream stays in step.
void StreamWriteShortString(TStream& s, std::string_view v);
void StreamWriteLongString(TStream& s, std::string_view v);
// A 32-bit 0 or 1.
void StreamWriteBoolean(TStream& s, bool v);

// Readers raise EReadError "Stream read error" when the stream ends early; a long string may not
// claim more characters than the stream still holds or than maxLength.
uint8_t StreamReadByte(TStream& s);
uint16_t StreamReadWord(TStream& s);
int32_t StreamReadInteger(TStream& s);
std::string StreamReadShortString(TStream& s);
std::string StreamReadLongString(TStream& s, int64_t maxLength = int64_t(1) << 30);
bool StreamReadBoolean(TStream& s);

// A count read from a stream, checked to lie in 0..maxCount (EReadError "Invalid count in stream").
int32_t StreamReadCount(TStream& s, int32_t maxCount);
