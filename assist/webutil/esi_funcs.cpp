/*
 * Refreshes the date and file blocks that special comments mark in an HTML text, sets its preview
 * address, and reads, writes and tests whole texts. Both block loops step through the text with
 * FindBlock, replace only what stands between the markers and go on behind the new end, so
 * inserted text is not searched for further blocks. A file block passes ResolveRelativeUrl, the
 * regular-file test and LiesIn before ReadStreamText reads it. The load, save and test functions
 * turn stream errors into an empty, partial or false result. Line-break normalization stands apart
 * and can work in place.
 */
#include "esi_funcs.h"
#include "web_func.h"
#include "platform/codepage.h"
#include "platform/date_format.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// A lone double quote inside the value does not end it; only these four characters together do.
constexpr std::string_view kCommentEnd = "\"-->";

// Offsets, not views: replacing the content may move the string's storage, and offsets before the
// edit stay right.
struct Block {
    size_t open;         // first character of the opening marker
    size_t valueStart;   // behind the marker's double quote
    size_t valueEnd;     // the double quote of "\"-->"
    size_t contentStart; // behind "-->"
    size_t contentEnd;   // the end marker
};

// The next complete block at or behind from; false when the next marker lacks its ends.
bool FindBlock(std::string_view text, size_t from, std::string_view marker, std::string_view endMarker, Block& b)
{
    b.open = text.find(marker, from);
    if (b.open == std::string_view::npos)
        return false;
    b.valueStart = b.open + marker.size();
    b.valueEnd = text.find(kCommentEnd, b.valueStart);
    if (b.valueEnd == std::string_view::npos)
        return false;
    b.contentStart = b.valueEnd + kCommentEnd.size();
    b.contentEnd = text.find(endMarker, b.contentStart);
    return b.contentEnd != std::string_view::npos;
}

bool IsRegularFile(const std::string& path)
{
    // With an error code a path that cannot be examined counts as no regular file instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The file's real path is root or below it; real takes that path.
bool LiesIn(const std::string& path, const std::filesystem::path& root, std::filesystem::path& real)
{
    std::error_code ec;
    real = std::filesystem::canonical(path, ec);
    if (ec)
        return false;
    // Compares whole path components, not characters: with root /srv/site the path /srv/site2/a
    // fails at the third component, though its text begins alike. A path shorter than root ends
    // first and fails too.
    auto r = root.begin();
    for (auto p = real.begin(); r != root.end(); ++r, ++p)
        if (p == real.end() || *p != *r)
            return false;
    return true;
}

} // namespace

std::string RealPathInside(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::canonical(folder, ec);
    std::filesystem::path real;
    // ec is tested first because a failed canonical leaves root empty, and LiesIn would find every
    // resolvable path inside a root without components.
    return !ec && LiesIn(path, root, real) ? real.string() : std::string();
}

int EsiUpdateDates(std::string& text, const QDateTime& now)
{
    static constexpr std::string_view marker = "<!--esi date=\"", endMarker = "<!--/esi date-->";
    int count = 0;
    size_t from = 0;
    Block b;
    while (FindBlock(text, from, marker, endMarker, b)) {
        const std::string stamp = FormatDateTime(std::string_view(text).substr(b.valueStart, b.valueEnd - b.valueStart), now);
        text.replace(b.contentStart, b.contentEnd - b.contentStart, stamp);
        // b.contentEnd is out of date after the replacement. If 8 characters at offset 100 become
        // a stamp of 10, the end marker now starts at 110 and the search goes on at 126.
        from = b.contentStart + stamp.size() + endMarker.size();
        ++count;
    }
    return count;
}

int EsiIncludeFiles(std::string& text, const std::string& documentFolder, const std::string& siteRoot,
                    std::vector<std::string>* refused, TLineBreak form)
{
    static constexpr std::string_view marker = "<!--esi file=\"", endMarker = "<!--/esi file-->";
    std::error_code ec;
    if (documentFolder.empty() || !std::filesystem::is_directory(documentFolder, ec))
        return 0;
    const std::string base = AddTrailingDelimiter(documentFolder);
    const std::filesystem::path root = std::filesystem::canonical(siteRoot.empty() ? documentFolder : siteRoot, ec);
    if (ec)
        return 0;
    int count = 0;
    size_t from = 0;
    Block b;
    while (FindBlock(text, from, marker, endMarker, b)) {
        // Set before the tests below, so that each continue passes over the block; otherwise the
        // loop would find the same one forever.
        from = b.contentEnd + endMarker.size();
        const std::string path = ResolveRelativeUrl(base, std::string_view(text).substr(b.valueStart, b.valueEnd - b.valueStart));
        // A missing file or a folder leaves the block's old content standing and is not reported
        // in refused.
        if (!IsRegularFile(path))
            continue;
        // A page from elsewhere may name any file ("../../.ssh/id_rsa"): only the site's own are read.
        std::filesystem::path real;
        if (!LiesIn(path, root, real)) {
            if (refused)
                refused->push_back(real.empty() ? path : real.string());
            continue;
        }
        std::unique_ptr<TFileStream> file;
        // Only the opening needs a guard here, since ReadStreamText keeps its read errors to
        // itself.
        try {
            file = std::make_unique<TFileStream>(path, fmOpenRead);
        } catch (const EStreamError&) {
            continue;
        }
        // The file is in a page of its own; the text takes it in the program's form.
        std::string included = TextOfBytes(ReadStreamText(*file));
        // Normalizing to LF first gives WithLineBreaks one kind of break to start from, even when
        // the file mixes several.
        if (form != TLineBreak::None)
            included = WithLineBreaks(NormalizeLineBreaks(included), form);
        text.replace(b.contentStart, b.contentEnd - b.contentStart, included);
        from = b.contentStart + included.size() + endMarker.size();
        ++count;
    }
    return count;
}

std::string EsiSetLocalhost(std::string_view text, std::string_view url)
{
    static constexpr std::string_view marker = "<!--esi localhost=\"";
    std::string out(text);
    // Only the first address comment is changed. One without its closing characters falls through,
    // and a new comment is added as if there were none.
    size_t open = out.find(marker);
    if (open != std::string::npos) {
        const size_t start = open + marker.size();
        const size_t end = out.find(kCommentEnd, start);
        if (end != std::string::npos) {
            out.replace(start, end - start, url);
            return out;
        }
    }
    const std::string comment = std::string(marker) + std::string(url) + std::string(kCommentEnd);
    const size_t head = out.find("</head>");
    if (head != std::string::npos)
        out.insert(head, comment + "\n");
    else
        out += "\n" + comment;
    return out;
}

// A text that ends early, by error or by size, looks to the caller like a complete one. text is
// declared outside the try block so that it survives an exception.
std::string ReadStreamText(TStream& stream)
{
    std::string text;
    char buffer[65536];
    try {
        for (;;) {
            const int64_t n = stream.Read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            const std::string_view chunk(buffer, size_t(n));
            const size_t nul = chunk.find('\0');
            if (nul != std::string_view::npos) {
                text += chunk.substr(0, nul);
                break;
            }
            // The chunk that would pass the limit is dropped whole, so the result can end up to
            // one buffer short of it.
            if (int64_t(text.size()) + n > kMaxWholeFileSize)
                break;
            text += chunk;
        }
    } catch (const std::exception&) {
        // What was read stands.
    }
    return text;
}

std::string LoadTextFile(const std::string& path)
{
    try {
        TFileStream file(path, fmOpenRead);
        return ReadStreamText(file);
    } catch (const std::exception&) {
        return {};
    }
}

// Truncating comes last: a 4-byte text over a 10-byte stream overwrites the first 4 bytes, then
// SetSize cuts the other 6. If the write throws, the size is not touched.
void WriteStreamText(std::string_view text, TStream& stream, bool truncate)
{
    try {
        if (truncate)
            stream.SetPosition(0);
        stream.WriteBuffer(text.data(), int64_t(text.size()));
        if (truncate)
            stream.SetSize(int64_t(text.size()));
    } catch (const std::exception&) {
        // The caller asked for no report.
    }
}

bool SaveTextFile(std::string_view text, const std::string& path)
{
    try {
        WriteFileAtomically(path, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Rewinds the stream first and does not restore the position, so a caller that reads on must set
// it again.
bool IsTextStream(TStream& stream)
{
    char head[4096];
    int64_t got = 0;
    try {
        stream.SetPosition(0);
        got = stream.Read(head, sizeof head);
    } catch (const std::exception&) {
        return false;
    }
    return got > 0 && IsTextBytes(std::string_view(head, size_t(got)));
}

bool IsTextBytes(std::string_view text)
{
    const auto* head = reinterpret_cast<const unsigned char*>(text.data());
    const size_t got = std::min<size_t>(text.size(), 4096);
    if (got == 0)
        return false;
    int odd = 0;
    for (size_t i = 0; i < got;) {
        const unsigned char c = head[i];
        if (c == 0)
            return false;
        if (c >= 0x80) {
            // A valid sequence is passed over whole; any other high byte counts as one odd byte
            // and the scan resumes at the next.
            const int len = Utf8SequenceLength(head + i, got - i);
            if (len > 1) {
                i += size_t(len);
                continue;
            }
            ++odd;
        } else if (c < 8 || (c >= 14 && c < 32) || c == 127) {
            ++odd;
        }
        ++i;
    }
    // The integer division sets the limit: 409 odd bytes give 10 and pass, 410 give 9 and fail.
    // The 4096 is fixed, so shorter texts are allowed just as many.
    return !(odd > 0 && 4096 / odd < 10);
}

bool IsTextFile(const std::string& path)
{
    try {
        TFileStream file(path, fmOpenRead);
        return IsTextStream(file);
    } catch (const std::exception&) {
        return false;
    }
}

bool HasControlBytes(const std::string& path)
{
    try {
        TFileStream file(path, fmOpenRead);
        char piece[65536];
        for (int64_t got; (got = file.Read(piece, sizeof piece)) > 0;)
            for (int64_t i = 0; i < got; ++i) {
                // Unsigned, because as a signed char a UTF-8 byte would be negative and pass for a
                // control character.
                const auto c = static_cast<unsigned char>(piece[i]);
                if (c < 32 && c != '\t' && c != '\r' && c != '\n')
                    return true;
            }
    } catch (const std::exception&) {
    }
    return false;
}

std::string NormalizeLineBreaks(std::string_view text)
{
    std::string out(text.size(), '\0');
    out.resize(NormalizeLineBreaksInto(text.data(), text.size(), out.data()));
    return out;
}

// Traced on "a CR LF b LF CR c": the first CR writes one LF and skips its partner, the second
// finds its LF already moved and is dropped, giving "a LF b LF c". With marks, markEvery must be
// above 0 or the marking loop does not end.
size_t NormalizeLineBreaksInto(const char* src, size_t n, char* dst, std::vector<TLfMark>* marks, size_t markEvery)
{
    // Only CRs change: a lone LF stays, and an LF before a CR is the LF of their pair. So the bytes between
    // two CRs move as one run.
    size_t in = 0, out = 0, nextMark = 0;
    const auto move = [&](size_t length) {
        // Marks fall only inside moved runs, where both texts advance together. For "CR LF ab" the
        // first mark is Lf 1, Raw 2, the place of "a".
        if (marks)
            for (; nextMark < out + length; nextMark = std::max(nextMark, out) + markEvery)
                marks->push_back({std::max<uint64_t>(nextMark, out), in + (std::max(nextMark, out) - out)});
        // In place, nothing needs moving until the first break has shrunk the text; after that the
        // ranges may overlap, hence memmove.
        if (dst + out != src + in)
            std::memmove(dst + out, src + in, length);
        in += length;
        out += length;
    };
    while (in < n) {
        const void* cr = std::memchr(src + in, '\r', n - in);
        const size_t at = cr ? size_t(static_cast<const char*>(cr) - src) : n;
        // An LF just before, not taken by a pair before it, pairs with this CR.
        const bool afterLf = at > in && src[at - 1] == '\n';
        move(at - in);
        if (at == n)
            break;
        if (afterLf) {
            in = at + 1;
            continue;
        }
        dst[out++] = '\n';
        in = at + (at + 1 < n && src[at + 1] == '\n' ? 2 : 1);
    }
    return out;
}
