/*
 * Turns JPEG, PNG and GIF bytes into 24-bit pictures, and pictures into JPEG bytes.
 * LoadPictureFile picks the decoder by file extension, and the decoders report bad input as
 * EPictureError. The JPEG code runs libjpeg inside functions that call setjmp; their callers own
 * the state, destroy the libjpeg object and only then throw. GIF frames come from TGifStream,
 * which composes them in order on one canvas. DecodeGIF keeps those that fit a budget shared
 * through gifBytesHeld, and TGifPicture::FramePicture decodes the others again on demand.
 */
#include "picture_files.h"
#include "platform/safe_file.h"
#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// Picture files larger than this are not read.
constexpr int64_t kMaxPictureFileSize = int64_t(256) << 20;
// Progressive JPEGs of more scans than this are damaged or hostile; each scan walks the whole picture.
constexpr int kMaxJPEGScans = 500;

std::string LowerExtension(std::string_view fileName)
{
    // A dot before the last slash belongs to a directory, so "/a.b/file" has no extension. The
    // result keeps its dot and is lowered for ASCII letters only.
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(fileName.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

// libjpeg reports errors through a long jump back into the function that set it up; that function
// keeps its own state on the heap, so nothing it holds is left unwound.
struct TJPEGError {
    // Must stay the first member: the callbacks cast cinfo->err, which points at Mgr, back to the
    // whole TJPEGError.
    jpeg_error_mgr Mgr;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
    const std::atomic<bool>* Stop = nullptr;
    jpeg_progress_mgr Progress;
};

// Takes the place of libjpeg's own handler, which would end the process. The message is formatted
// before the jump, because the function jumped to copies it into Failure.
[[noreturn]] void JPEGErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<TJPEGError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    longjmp(err->Jump, 1);
}

// Keeps libjpeg's warnings off stderr; decoding goes on after a warning.
void JPEGNoOutput(j_common_ptr) {}

// libjpeg calls this while it works, which makes it the place to leave a long decode or encode.
// The jump lands in the same setjmp as a library error, so a stop is reported as a failure with
// the message "Stopped".
void JPEGProgress(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<TJPEGError*>(cinfo->err);
    // The encoder shares this callback, and input_scan_number exists only in the decompress
    // struct.
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxJPEGScans) {
            std::snprintf(err->Message, sizeof err->Message, "Too many scans in JPEG file");
            longjmp(err->Jump, 1);
        }
    }
    if (err->Stop && err->Stop->load(std::memory_order_relaxed)) {
        std::snprintf(err->Message, sizeof err->Message, "Stopped");
        longjmp(err->Jump, 1);
    }
}

void InstallJPEGErrors(TJPEGError& err, jpeg_common_struct* cinfo)
{
    // jpeg_std_error fills in the whole manager, so the two handlers are replaced after it. This
    // has to happen before jpeg_create_decompress or jpeg_create_compress, which can already raise
    // errors.
    cinfo->err = jpeg_std_error(&err.Mgr);
    err.Mgr.error_exit = JPEGErrorExit;
    err.Mgr.output_message = JPEGNoOutput;
}

struct TJPEGDecode {
    TJPEGError Err;
    jpeg_decompress_struct Info;
    std::vector<uint8_t> Row;
    TBitmap24 Picture;
    std::string Failure;
};

// CMYK and YCCK files come as inverted CMYK (the Adobe convention); others as RGB.
void StoreJPEGRow(const TJPEGDecode& d, uint8_t* out)
{
    const int w = d.Picture.Width;
    if (d.Info.out_color_space == JCS_CMYK) {
        const uint8_t* in = d.Row.data();
        for (int x = 0; x < w; ++x, in += 4, out += 3) {
            const int k = in[3];
            // The bytes are inverted, so 255 means no ink and colour times black gives the light
            // left: 200 with k = 128 becomes 100.
            out[0] = uint8_t(in[0] * k / 255);
            out[1] = uint8_t(in[1] * k / 255);
            out[2] = uint8_t(in[2] * k / 255);
        }
    } else {
        std::memcpy(out, d.Row.data(), d.Picture.RowBytes());
    }
}

// Returns false after a libjpeg error, with the text in Failure, but lets EPictureError from the
// size check pass through. In both cases the caller still has to destroy d.Info. A minEdge above 0
// asks for a reduced picture whose longer side is at least that, as far as the file's own size
// allows.
bool RunJPEGDecode(TJPEGDecode& d, std::string_view bytes, int minEdge = 0)
{
    if (setjmp(d.Err.Jump)) {
        d.Failure = d.Err.Message;
        return false;
    }
    jpeg_create_decompress(&d.Info);
    // Set after jpeg_create_decompress, which clears the struct apart from the error manager and
    // client data.
    d.Info.progress = &d.Err.Progress;
    jpeg_mem_src(&d.Info, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_read_header(&d.Info, TRUE);
    // Checked on the full size in the header, before decoding starts and even when a smaller
    // picture is asked for.
    CheckPictureSize(d.Info.image_width, d.Info.image_height);
    // libjpeg does not convert CMYK or YCCK to RGB, so these are taken as CMYK and converted in
    // StoreJPEGRow. The choice must follow jpeg_read_header, which sets its own default.
    const bool cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
    d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    d.Info.mem->max_memory_to_use = 1024L << 20;
    if (minEdge > 0) {
        // Finds the smallest scale in eighths, rounding up as libjpeg does, that still reaches
        // minEdge. For a longer side of 4000 and minEdge 1200, 2/8 gives 1000 and 3/8 gives 1500,
        // so 3/8 is used. num stops at 8, so the picture is not enlarged.
        const int64_t longer = std::max(d.Info.image_width, d.Info.image_height);
        int num = 1;
        while (num < 8 && (longer * num + 7) / 8 < minEdge)
            ++num;
        d.Info.scale_num = unsigned(num);
        d.Info.scale_denom = 8;
    }
    jpeg_start_decompress(&d.Info);
    // The output size and component count are final only after jpeg_start_decompress.
    d.Picture = TBitmap24(int(d.Info.output_width), int(d.Info.output_height));
    d.Row.resize(size_t(d.Info.output_width) * size_t(d.Info.output_components));
    while (d.Info.output_scanline < d.Info.output_height) {
        const int y = int(d.Info.output_scanline);
        JSAMPROW row = d.Row.data();
        if (jpeg_read_scanlines(&d.Info, &row, 1) != 1)
            break;
        StoreJPEGRow(d, d.Picture.Row(y));
    }
    jpeg_finish_decompress(&d.Info);
    return true;
}

struct TJPEGEncode {
    TJPEGError Err;
    jpeg_compress_struct Info;
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    std::string Failure;
};

bool RunJPEGEncode(TJPEGEncode& e, const TBitmap24& picture, int quality)
{
    if (setjmp(e.Err.Jump)) {
        e.Failure = e.Err.Message;
        return false;
    }
    jpeg_create_compress(&e.Info);
    // Set after jpeg_create_compress, which clears the struct as its decompress counterpart does.
    e.Info.progress = &e.Err.Progress;
    jpeg_mem_dest(&e.Info, &e.Buffer, &e.Size);
    e.Info.image_width = JDIMENSION(picture.Width);
    e.Info.image_height = JDIMENSION(picture.Height);
    e.Info.input_components = 3;
    e.Info.in_color_space = JCS_RGB;
    // Derives the other settings from in_color_space, so it has to come after that field and
    // before the quality.
    jpeg_set_defaults(&e.Info);
    jpeg_set_quality(&e.Info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&e.Info, TRUE);
    while (e.Info.next_scanline < e.Info.image_height) {
        // libjpeg's row type is not const, but the encoder only reads the row. TBitmap24 rows are
        // already packed RGB and can be passed without a copy.
        JSAMPROW row = const_cast<uint8_t*>(picture.Row(int(e.Info.next_scanline)));
        jpeg_write_scanlines(&e.Info, &row, 1);
    }
    jpeg_finish_compress(&e.Info);
    return true;
}

// giflib reads through a callback over the bytes in memory.
struct TGifSource {
    std::string_view Bytes;
    size_t Pos = 0;
};

// Hands out at most what is left, so Pos stays within Bytes. A count shorter than asked for tells
// giflib that the data has ended.
int GifRead(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* src = static_cast<TGifSource*>(gif->UserData);
    const size_t n = std::min(size_t(std::max(count, 0)), src->Bytes.size() - src->Pos);
    std::memcpy(buffer, src->Bytes.data() + src->Pos, n);
    src->Pos += n;
    return int(n);
}

struct TGifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void GifFail(int error)
{
    // GifErrorString returns null for a code it does not know.
    const char* text = GifErrorString(error);
    throw EPictureError(std::string("Can not read GIF file: ") + (text ? text : "unknown error"));
}

// What the graphic control extension says of the next frame.
struct TGifControl {
    int Disposal = 0;
    int DelayMs = 0;
    // -1 equals no colour index, so every pixel counts as opaque.
    int Transparent = -1;
};

// ext[0] is the block's length and the data starts at ext[1]. The delay is little-endian in
// hundredths of a second: bytes 10, 0 give 100 ms. A packed byte of 9 means disposal 2 with a
// transparent index. A missing or short block leaves control as it was.
void ReadGifControl(const GifByteType* ext, TGifControl& control)
{
    if (!ext || ext[0] < 4)
        return;
    control.Disposal = (ext[1] >> 2) & 7;
    control.DelayMs = (ext[2] | ext[3] << 8) * 10;
    control.Transparent = (ext[1] & 1) ? ext[4] : -1;
}

void SkipGifExtension(GifFileType* gif, TGifControl& control)
{
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) != GIF_OK)
        GifFail(gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE)
        ReadGifControl(ext, control);
    // The remaining sub-blocks have to be read until ext is null; otherwise the next record type
    // would be read from the middle of this extension.
    while (ext) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK)
            GifFail(gif->Error);
    }
}

// Reads one image's indices (in file order, de-interlaced) and draws its opaque pixels on canvas.
void DrawGifImage(GifFileType* gif, const TGifControl& control, TBitmap24& canvas)
{
    const GifImageDesc& desc = gif->Image;
    CheckPictureSize(desc.Width, desc.Height);
    // The image's own colour table goes before the global one. With neither, the lines are still
    // read but nothing is drawn.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    std::vector<GifPixelType> line(size_t(std::max(desc.Width, 1)));
    std::vector<int> rows;
    if (desc.Interlace) {
        // The file holds interlaced rows in four passes: for a height of 10 these are 0, 8, then
        // 4, then 2, 6, then 1, 3, 5, 7, 9.
        static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < desc.Height; y += step[pass])
                rows.push_back(y);
    } else {
        for (int y = 0; y < desc.Height; ++y)
            rows.push_back(y);
    }
    for (int y : rows) {
        // Read even when the row lies off the canvas, because giflib delivers lines in sequence
        // and the following rows depend on it.
        if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
            GifFail(gif->Error);
        const int cy = desc.Top + y;
        if (cy < 0 || cy >= canvas.Height)
            continue;
        for (int x = 0; x < desc.Width; ++x) {
            const int cx = desc.Left + x;
            const int index = line[size_t(x)];
            // Pixels outside the canvas, transparent ones and indices beyond the colour table
            // leave what the canvas already shows.
            if (cx < 0 || cx >= canvas.Width || index == control.Transparent || !map || index >= map->ColorCount)
                continue;
            const GifColorType& c = map->Colors[index];
            canvas.SetPixel(cx, cy, uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16);
        }
    }
}

uint32_t GifBackground(const GifFileType* gif)
{
    const ColorMapObject* map = gif->SColorMap;
    // White stands in when there is no global colour table or the background index lies outside
    // it.
    if (!map || gif->SBackGroundColor < 0 || gif->SBackGroundColor >= map->ColorCount)
        return 0xFFFFFF;
    const GifColorType& c = map->Colors[gif->SBackGroundColor];
    return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16;
}

void FillRect(TBitmap24& canvas, int left, int top, int width, int height, uint32_t color)
{
    // The rectangle is clipped to the canvas, since an image may reach past the logical screen.
    for (int y = std::max(top, 0); y < std::min(top + height, canvas.Height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, canvas.Width); ++x)
            canvas.SetPixel(x, y, color);
}

} // namespace

// Goes by the name alone; the content is not looked at.
TImageKind ImageKindOfFileName(std::string_view fileName)
{
    const std::string ext = LowerExtension(fileName);
    if (ext == ".jpg" || ext == ".jpeg")
        return ikJPEG;
    if (ext == ".png")
        return ikPNG;
    if (ext == ".gif")
        return ikGIF;
    return ikNone;
}

TBitmap24 DecodeJPEG(std::string_view bytes) { return DecodeJPEGScaled(bytes, 0); }

TBitmap24 DecodeJPEGScaled(std::string_view bytes, int minEdge, const std::atomic<bool>* stop)
{
    // make_unique zeroes Info here, so jpeg_destroy_decompress below finds nothing to free if
    // jpeg_create_decompress itself failed.
    auto d = std::make_unique<TJPEGDecode>();
    InstallJPEGErrors(d->Err, reinterpret_cast<jpeg_common_struct*>(&d->Info));
    d->Err.Progress.progress_monitor = JPEGProgress;
    d->Err.Stop = stop;
    std::string sizeError;
    bool ok = false;
    try {
        ok = RunJPEGDecode(*d, bytes, minEdge);
    } catch (const EPictureError& e) {
        // The text is kept so that the libjpeg object is destroyed before the exception is raised
        // again.
        sizeError = e.what();
    }
    jpeg_destroy_decompress(&d->Info);
    if (!sizeError.empty())
        throw EPictureError(sizeError);
    if (!ok)
        throw EPictureError("Can not read JPEG file: " + d->Failure);
    // Picture is a member and not a local variable, so without std::move it would be copied.
    return std::move(d->Picture);
}

namespace {

// The EXIF reader's view of a TIFF block in either byte order; reads outside it give 0.
struct TTiffView {
    std::string_view Bytes;
    bool Big = false;
    uint32_t U16(size_t at) const
    {
        if (at + 2 > Bytes.size())
            return 0;
        const auto b0 = uint8_t(Bytes[at]), b1 = uint8_t(Bytes[at + 1]);
        return Big ? (b0 << 8 | b1) : (b1 << 8 | b0);
    }
    // Built from two U16 reads in the block's byte order: 08 00 00 00 is 8 in little-endian order.
    uint32_t U32(size_t at) const
    {
        return Big ? (U16(at) << 16 | U16(at + 2)) : (U16(at + 2) << 16 | U16(at));
    }
};

} // namespace

// Reads the header without decoding or applying the picture size limits. An error jumps past the
// assignments, so width and height keep the caller's values and the result is false.
bool JPEGHeaderSize(std::string_view bytes, int& width, int& height)
{
    auto d = std::make_unique<TJPEGDecode>();
    InstallJPEGErrors(d->Err, reinterpret_cast<jpeg_common_struct*>(&d->Info));
    bool ok = false;
    if (!setjmp(d->Err.Jump)) {
        jpeg_create_decompress(&d->Info);
        jpeg_mem_src(&d->Info, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
        jpeg_read_header(&d->Info, TRUE);
        width = int(d->Info.image_width);
        height = int(d->Info.image_height);
        // Set after the last libjpeg call in the block, so a jump finds ok still false.
        ok = width > 0 && height > 0;
    }
    jpeg_destroy_decompress(&d->Info);
    return ok;
}

// Walks the JPEG segments to the EXIF block and returns the thumbnail bytes named there, or an
// empty view when something is absent or out of range. The result points into bytes, which must
// outlive it; nothing is decoded here.
std::string_view JPEGExifThumbnail(std::string_view bytes)
{
    if (bytes.size() < 4 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xD8)
        return {};
    size_t at = 2;
    // The EXIF block stands among the first segments, before the picture's own data.
    while (at + 4 <= bytes.size() && uint8_t(bytes[at]) == 0xFF) {
        const uint8_t marker = uint8_t(bytes[at + 1]);
        // Start of scan or end of image: no more header segments follow.
        if (marker == 0xDA || marker == 0xD9)
            break;
        // The length is big-endian and counts its own two bytes but not the marker, hence length -
        // 2 for the body and 2 + length for the step to the next segment.
        const size_t length = size_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
        if (length < 2 || at + 2 + length > bytes.size())
            break;
        const std::string_view body = bytes.substr(at + 4, length - 2);
        if (marker == 0xE1 && body.size() > 14 && body.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
            // Offsets in the TIFF block count from its own first byte, after the six bytes of the
            // EXIF signature.
            TTiffView tiff{body.substr(6)};
            tiff.Big = tiff.Bytes.substr(0, 2) == "MM";
            if (!tiff.Big && tiff.Bytes.substr(0, 2) != "II")
                return {};
            const uint32_t ifd0 = tiff.U32(4);
            if (ifd0 < 8 || ifd0 >= tiff.Bytes.size())
                return {};
            // The offset of the second directory, which describes the thumbnail, follows the first
            // one's 2-byte count and 12-byte entries: with ifd0 = 8 and 10 entries it stands at
            // 130. A value of 0 means there is none.
            const uint32_t ifd1 = tiff.U32(ifd0 + 2 + size_t(tiff.U16(ifd0)) * 12);
            if (ifd1 < 8 || ifd1 >= tiff.Bytes.size())
                return {};
            uint32_t offset = 0, size = 0;
            const uint32_t entries = tiff.U16(ifd1);
            for (uint32_t i = 0; i < entries; ++i) {
                const size_t entry = ifd1 + 2 + size_t(i) * 12;
                if (entry + 12 > tiff.Bytes.size())
                    return {};
                const uint32_t tag = tiff.U16(entry);
                const uint32_t type = tiff.U16(entry + 2);
                // Type 3 is a 16-bit value in the first two bytes of the field. Read as 32 bits in
                // big-endian order, it would come out shifted up by 16.
                const uint32_t value = type == 3 ? tiff.U16(entry + 8) : tiff.U32(entry + 8);
                if (tag == 0x0201)
                    offset = value;
                else if (tag == 0x0202)
                    size = value;
            }
            // Compared by subtraction, because offset + size could wrap around in 32 bits.
            if (offset == 0 || size == 0 || offset > tiff.Bytes.size() || size > tiff.Bytes.size() - offset)
                return {};
            return tiff.Bytes.substr(offset, size);
        }
        at += 2 + length;
    }
    return {};
}

// Returns the complete JPEG file as bytes. A stop while encoding ends in EPictureError like any
// libjpeg failure.
std::string EncodeJPEG(const TBitmap24& picture, int quality, const std::atomic<bool>* stop)
{
    if (picture.Empty())
        throw EPictureError("Can not write an empty picture as JPEG");
    auto e = std::make_unique<TJPEGEncode>();
    InstallJPEGErrors(e->Err, reinterpret_cast<jpeg_common_struct*>(&e->Info));
    e->Err.Progress.progress_monitor = JPEGProgress;
    e->Err.Stop = stop;
    const bool ok = RunJPEGEncode(*e, picture, quality);
    std::string out;
    if (ok)
        out.assign(reinterpret_cast<const char*>(e->Buffer), e->Size);
    jpeg_destroy_compress(&e->Info);
    std::free(e->Buffer);
    if (!ok)
        throw EPictureError("Can not write JPEG: " + e->Failure);
    return out;
}

namespace {

// A straight-alpha channel value on white: c * a/255 + 255 * (1 - a/255), rounded to the nearest.
uint8_t OverWhite(uint8_t value, uint8_t alpha) { return uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255); }

} // namespace

TBitmap24 DecodePNG(std::string_view bytes)
{
    png_image image;
    // libpng's simplified interface requires a zeroed struct with the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw EPictureError(std::string("Can not read PNG file: ") + image.message);
    try {
        // The header has been read by now, so the size is refused before the pixel buffer is
        // allocated.
        CheckPictureSize(image.width, image.height);
    } catch (...) {
        png_image_free(&image);
        throw;
    }
    // libpng would put the picture on its background in linear light; a browser and an image program
    // blend the file's own (sRGB) values, and so a colour picked from it is the one a page shows.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(size_t(image.width) * image.height * 4);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), png_int_32(image.width * 4), nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw EPictureError("Can not read PNG file: " + message);
    }
    // In place: each pixel's three bytes land at or before its four.
    const size_t pixels = size_t(image.width) * image.height;
    // Pixel 1 is read from bytes 4-7 and written to bytes 3-5, so going forward does not overwrite
    // bytes still to be read.
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* from = rgba.data() + i * 4;
        const uint8_t alpha = from[3];
        uint8_t* to = rgba.data() + i * 3;
        // Alpha 255 keeps the value and alpha 0 gives 255; a value of 100 with alpha 128 becomes
        // 177.
        for (int c = 0; c < 3; ++c)
            to[c] = OverWhite(from[c], alpha);
    }
    // Cuts the buffer to three bytes per pixel, the length Row expects, before it is moved into
    // the picture. The size was checked above, so the fields are set without the constructor.
    rgba.resize(pixels * 3);
    TBitmap24 picture;
    picture.Width = int(image.width);
    picture.Height = int(image.height);
    picture.Pixels = std::move(rgba);
    return picture;
}

// The frames of a GIF one after another, each composed on the logical screen as a viewer shows it.
class TGifStream {
public:
    // source_ views the string held by bytes_, so bytes_ is declared first. giflib keeps the
    // address of source_, so a stream must stay where it was built.
    explicit TGifStream(std::shared_ptr<const std::string> bytes)
        : bytes_(std::move(bytes)), source_{*bytes_, 0}
    {
        int error = 0;
        gif_.reset(DGifOpen(&source_, GifRead, &error));
        if (!gif_)
            GifFail(error);
    }

    // The next frame; false after the last one, or at a damaged tail once a frame was read.
    bool Next(TBitmap24& frame, int& delayMs)
    {
        GifFileType* gif = gif_.get();
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &type) != GIF_OK) {
                if (delivered_ > 0)
                    return false;
                GifFail(gif->Error);
            }
            if (type == TERMINATE_RECORD_TYPE)
                return false;
            if (type == EXTENSION_RECORD_TYPE) {
                SkipGifExtension(gif, control_);
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE)
                continue;
            if (DGifGetImageDesc(gif) != GIF_OK)
                GifFail(gif->Error);
            // A copy, because the rectangle is needed again for the disposal after drawing.
            const GifImageDesc desc = gif->Image;
            // The canvas is made at the first image, whose extent supplies a side the logical
            // screen gives as 0.
            if (canvas_.Empty()) {
                Width = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
                Height = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
                canvas_ = TBitmap24(Width, Height);
                FillRect(canvas_, 0, 0, Width, Height, GifBackground(gif));
            }
            // Disposal 3 puts back the canvas as it was before this image, so it is copied before
            // drawing.
            const TBitmap24 before = control_.Disposal == 3 ? canvas_ : TBitmap24();
            try {
                DrawGifImage(gif, control_, canvas_);
            } catch (const EPictureError&) {
                if (delivered_ == 0)
                    throw;
                return false;
            }
            // The frame is taken before the disposal, which only prepares the canvas for the next
            // image.
            frame = canvas_;
            delayMs = control_.DelayMs;
            ++delivered_;
            if (control_.Disposal == 2)
                FillRect(canvas_, desc.Left, desc.Top, desc.Width, desc.Height, GifBackground(gif));
            else if (control_.Disposal == 3)
                canvas_ = before;
            // A graphic control extension applies to one image, so the next starts from the
            // defaults.
            control_ = TGifControl();
            return true;
        }
    }
    size_t Delivered() const { return delivered_; }

    int Width = 0;
    int Height = 0;

private:
    std::shared_ptr<const std::string> bytes_;
    TGifSource source_;
    std::unique_ptr<GifFileType, TGifCloser> gif_;
    TBitmap24 canvas_;
    TGifControl control_;
    size_t delivered_ = 0;
};

namespace {

// Decoded frames of every GIF open in the program together.
std::atomic<int64_t> gifBytesHeld{0};

} // namespace

// held_ is still 0 here, so the assignment gives nothing back to the shared count.
TGifPicture::TGifPicture(TGifPicture&& other) noexcept { *this = std::move(other); }

TGifPicture& TGifPicture::operator=(TGifPicture&& other) noexcept
{
    if (this == &other)
        return *this;
    // The frames being replaced leave the shared count. The share of other moves over and its
    // held_ becomes 0, so its destructor does not subtract the same bytes again.
    gifBytesHeld -= held_;
    Width = other.Width;
    Height = other.Height;
    Frames = std::move(other.Frames);
    source_ = std::move(other.source_);
    stream_ = std::move(other.stream_);
    scratch_ = std::move(other.scratch_);
    held_ = other.held_;
    other.held_ = 0;
    other.Frames.clear();
    return *this;
}

TGifPicture::~TGifPicture() { gifBytesHeld -= held_; }

int64_t TGifPicture::BytesHeldByAll() { return gifBytesHeld; }

bool TGifPicture::AllFramesKept() const
{
    return std::none_of(Frames.begin(), Frames.end(), [](const TGifFrame& f) { return f.Picture.Empty(); });
}

// A reference to a frame decoded on demand points to scratch_ and holds that picture only until
// another such frame is asked for. The method changes stream_ and scratch_ without a lock although
// it is const, so calls on one picture must not overlap.
const TBitmap24& TGifPicture::FramePicture(size_t index) const
{
    static const TBitmap24 none;
    if (index >= Frames.size())
        return none;
    if (!Frames[index].Picture.Empty() || !source_)
        return Frames[index].Picture;
    try {
        // Frames build on the ones before them: going back means starting again from the first.
        if (!stream_ || stream_->Delivered() > index + 1)
            stream_ = std::make_shared<TGifStream>(source_);
        int delay = 0;
        // scratch_ holds frame index once index + 1 frames are delivered. After frame 4, frame 5
        // takes one step; going back to frame 2 starts a new stream and takes three.
        while (stream_->Delivered() < index + 1)
            if (!stream_->Next(scratch_, delay))
                break;
    } catch (const EPictureError&) {
        // Read once already; should it fail now, the first frame stands in.
        return Frames[0].Picture;
    }
    return scratch_.Empty() ? Frames[0].Picture : scratch_;
}

TGifPicture DecodeGIF(std::string_view bytes, int64_t budget)
{
    // The stream and, if needed, the picture share this copy. When every frame is kept, source_
    // stays null and the copy is freed on return.
    auto source = std::make_shared<const std::string>(bytes);
    TGifStream stream(source);
    TGifPicture result;
    TGifFrame frame;
    // Frames past the budget are decoded here too, which gives their delay and count; only their
    // pixels are dropped.
    while (stream.Next(frame.Picture, frame.DelayMs)) {
        const int64_t size = int64_t(frame.Picture.Pixels.size());
        // The first frame is always kept; the others while every GIF's frames stay within the budget.
        if (result.Frames.empty() || gifBytesHeld + size <= budget) {
            // held_ rises together with the shared count, so if a later frame throws, the
            // destructor of result returns exactly this amount. A 1000 x 1000 frame takes
            // 3,000,000 bytes, so 89 fit the default budget when no other GIF is open.
            gifBytesHeld += size;
            result.held_ += size;
        } else {
            frame.Picture = TBitmap24();
            result.source_ = source;
        }
        result.Frames.push_back(std::move(frame));
        frame = TGifFrame();
    }
    if (result.Frames.empty())
        throw EPictureError("Can not read GIF file: it holds no picture");
    // Read after the loop, because the stream learns its size at the first image.
    result.Width = stream.Width;
    result.Height = stream.Height;
    return result;
}

TLoadedPicture LoadPictureFile(const std::string& fileName)
{
    TLoadedPicture loaded;
    const TImageKind kind = ImageKindOfFileName(fileName);
    // Refused by name before the file is read.
    if (kind == ikNone)
        throw EPictureError("Not a picture file: " + fileName);
    const std::string bytes = ReadWholeFile(fileName, kMaxPictureFileSize);
    if (kind == ikJPEG)
        loaded.Bitmap = DecodeJPEG(bytes);
    else if (kind == ikPNG)
        loaded.Bitmap = DecodePNG(bytes);
    else
        loaded.Gif = DecodeGIF(bytes);
    loaded.Kind = kind;
    return loaded;
}

TJPEGPreview JPEGRoundTrip(const TBitmap24& picture, int quality, const std::atomic<bool>* stop)
{
    // Encoded once: the size and the decoded picture both come from these bytes, so they belong to
    // the same quality.
    const std::string bytes = EncodeJPEG(picture, quality, stop);
    return {int64_t(bytes.size()), DecodeJPEG(bytes)};
}
