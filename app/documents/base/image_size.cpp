#include "image_size.h"
#include "platform/file_cache.h"
#include "platform/streams.h"
#include "platform/strutil.h"
#include <QImageReader>
#include <QString>
#include <exception>
#include <sys/stat.h>

namespace {

bool ReadByte(TStream& s, uint8_t& b) { return s.Read(&b, 1) == 1; }

bool ReadBytes(TStream& s, uint8_t* buffer, int64_t count) { return s.Read(buffer, count) == count; }

bool ReadWordBE(TStream& s, uint32_t& value)
{
    uint8_t b[2];
    if (!ReadBytes(s, b, 2))
        return false;
    value = uint32_t(b[0]) << 8 | b[1];
    return true;
}

uint32_t DWordBE(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

uint16_t WordLE(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }

uint16_t Capped(uint32_t value) { return value > uint32_t(kMaxImageTagSize) ? 0 : uint16_t(value); }

// Moves count bytes forward; false when that leaves the stream.
bool Skip(TStream& s, int64_t count)
{
    if (count > s.Remaining())
        return false;
    s.Seek(count, TSeekOrigin::soCurrent);
    return true;
}

std::string Extension(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return LowerCaseAscii(fileName.substr(dot));
}

TImageSize ReadHeader(const std::string& fileName, const std::string& ext)
{
    using TReader = TImageSize (*)(TStream&);
    const TReader reader = ext == ".jpg" || ext == ".jpeg" ? ReadJpegSize
                           : ext == ".png"                 ? ReadPngSize
                           : ext == ".gif"                 ? ReadGifSize
                                                           : nullptr;
    if (!reader || !IsRegularFile(fileName))
        return {};
    try {
        TFileStream stream(fileName, fmOpenRead);
        return reader(stream);
    } catch (const std::exception&) {
        return {};
    }
}

// The picture readers take the size from the header of every format that offers it; only a format
// without one is decoded. False when the file cannot be read as a picture.
bool MeasurePicture(const std::string& fileName, uint32_t& width, uint32_t& height)
{
    QImageReader reader(QString::fromStdString(fileName));
    QSize size = reader.supportsOption(QImageIOHandler::Size) ? reader.size() : QSize();
    if (!size.isValid())
        size = reader.read().size();
    if (!size.isValid() || size.isEmpty())
        return false;
    width = uint32_t(size.width());
    height = uint32_t(size.height());
    return true;
}

} // namespace

TImageSize ReadJpegSize(TStream& s)
{
    uint8_t soi[2], b = 0;
    if (!ReadBytes(s, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8 || !ReadByte(s, b))
        return {};
    for (uint8_t m = 0; ReadByte(s, m);) {
        if (m == 0xFF || m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        if (m == 0xC0 || m == 0xC1) {
            uint32_t height = 0, width = 0;
            if (!Skip(s, 3) || !ReadWordBE(s, height) || !ReadWordBE(s, width))
                return {};
            return {uint16_t(width), uint16_t(height)};
        }
        uint32_t length = 0;
        // A length below 2 would point back into the segment's own length bytes.
        if (!ReadWordBE(s, length) || length < 2 || !Skip(s, length - 2) || !ReadByte(s, b))
            return {};
    }
    return {};
}

TImageSize ReadPngSize(TStream& s)
{
    static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t head[24];
    if (!ReadBytes(s, head, 8) || !std::equal(kSignature, kSignature + 8, head) || !ReadBytes(s, head + 8, 16))
        return {};
    // The IHDR chunk's width and height are 32-bit; a value beyond 16 bits is too large, not its low half.
    const uint32_t width = DWordBE(head + 16), height = DWordBE(head + 20);
    const auto word = [](uint32_t v) { return v > 0xFFFF ? uint16_t(0) : uint16_t(v); };
    return {word(width), word(height)};
}

TImageSize ReadGifSize(TStream& s)
{
    uint8_t head[14];
    if (!ReadBytes(s, head, 14) || head[0] != 'G' || head[1] != 'I' || head[2] != 'F')
        return {};
    int64_t start = 13;
    if (head[10] & 0x80)
        start += 3 * (int64_t(2) << (head[10] & 7));
    s.SetPosition(0);
    if (!Skip(s, start))
        return {};
    for (uint8_t b = 0; ReadByte(s, b);) {
        if (b == 0x2C) {
            uint8_t descriptor[10];
            if (!ReadBytes(s, descriptor, 10))
                return {};
            return {WordLE(descriptor + 4), WordLE(descriptor + 6)};
        }
        if (b == 0x3B)
            return {};
        if (b == 0x21) {
            // An extension: its label, then sub-blocks of a length byte and that many bytes, up to length 0.
            uint8_t length = 0;
            if (!ReadByte(s, b))
                return {};
            while (ReadByte(s, length) && length != 0)
                if (!Skip(s, length))
                    return {};
        }
    }
    return {};
}

TImageSize GetImageSize(const std::string& fileName, bool fallback)
{
    const TImageSize header = ReadHeader(fileName, Extension(fileName));
    uint32_t width = header.Width, height = header.Height;
    // A header that gives both values is final, even when one is too large: nothing is decoded to learn
    // what the cap below turns into 0 anyway.
    if (fallback && (width == 0 || height == 0) && IsRegularFile(fileName))
        MeasurePicture(fileName, width, height);
    return {Capped(width), Capped(height)};
}
