// Edit-side include comments (date blocks, file blocks, preview address) and whole-file text reading and writing.
#pragma once
#include "platform/line_breaks.h"
#include "platform/streams.h"
#include <QDateTime>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Refreshes every "<!--esi date="..."-->...<!--/esi date-->" block with now written in its format.
int EsiUpdateDates(std::string& text, const QDateTime& now = QDateTime::currentDateTime());
// Refreshes every "<!--esi file="..."-->...<!--/esi file-->" block with the text of its file, the path
// being a link relative to documentFolder. Nothing happens when that folder does not exist. A file whose
// real path (links followed, "../" resolved) lies outside siteRoot (empty: documentFolder) is not read:
// its block stays and its path goes to refused. text is in the program's form; each file is read in its
// own page. The included text's line breaks are written as form (None: as its file has them).
int EsiIncludeFiles(std::string& text, const std::string& documentFolder, const std::string& siteRoot = {},
                    std::vector<std::string>* refused = nullptr, TLineBreak form = TLineBreak::None);
// The real path of path (every link followed) when it is folder's real path or lies below it; "" when it
// lies elsewhere or either cannot be resolved.
std::string RealPathInside(const std::string& path, const std::string& folder);
// The text with its "<!--esi localhost="..."-->" address set to url (the comment is added when missing).
std::string EsiSetLocalhost(std::string_view text, std::string_view url);

// The stream from its position to its end or first NUL; errors give what was read.
std::string ReadStreamText(TStream& stream);
std::string LoadTextFile(const std::string& path);
// With truncate: the stream becomes exactly text; without: text is written at the position. Errors are ignored.
void WriteStreamText(std::string_view text, TStream& stream, bool truncate);
// Replaces the file with text, atomically. False when that failed (the old file is then unchanged).
bool SaveTextFile(std::string_view text, const std::string& path);

// Text unless a NUL byte or more than 409 odd bytes (controls other than 8-13, DEL, bytes outside valid
// UTF-8 sequences) stand among the first 4096 bytes; an empty stream is not text.
bool IsTextStream(TStream& stream);
bool IsTextFile(const std::string& path);
// The same test of a file's first bytes (only the first 4096 count).
bool IsTextBytes(std::string_view head);
// True when the file holds a NUL or a control character other than TAB, CR and LF, as programs and
// archives do. Reads up to the first such byte.
bool HasControlBytes(const std::string& path);

// Every line break becomes one LF: CR LF, LF CR, a lone CR and a lone LF, paired from the left as the
// editor's store pairs them.
std::string NormalizeLineBreaks(std::string_view text);
// A place in a text normalized to LF and the same place in its bytes as they were: a piece of the bytes read
// from Raw on normalizes to the LF text from Lf on.
struct TLfMark {
    uint64_t Lf = 0, Raw = 0;
};
// The n bytes at src normalized into dst (which may be src: the text only shrinks), moving runs without a
// CR whole; returns the length of the LF text. marks, when given, gets a mark about every markEvery bytes
// of the LF text.
size_t NormalizeLineBreaksInto(const char* src, size_t n, char* dst, std::vector<TLfMark>* marks = nullptr,
                               size_t markEvery = size_t(64) << 10);
