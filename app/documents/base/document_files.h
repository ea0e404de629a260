// The rules on document file names: the window kind by the extension, the full form of a name, and the
// previews' temporary files.
#pragma once
#include <string>
#include <string_view>

// 1 text, 2 JPEG, 3 GIF, 4 PNG; anything else is no document kind.
enum TDocumentKind : int { dkText = 1, dkJpeg = 2, dkGif = 3, dkPng = 4 };

// Given an extension with its dot, in any letter case.
bool IsJpegExt(std::string_view extension);
bool IsGifExt(std::string_view extension);
bool IsPngExt(std::string_view extension);
bool IsImageFile(std::string_view extension);
// The extension of a file name with its dot ("" without one).
std::string FileExtension(std::string_view fileName);
TDocumentKind DocumentKindOfFile(std::string_view fileName);

// Linux file systems have no short names: the name itself ("~" is an ordinary character).
std::string LongFileName(const std::string& name);
// The absolute, clean path of a name against the current folder; "" stays "".
std::string ExpandDocFileName(const std::string& name);

// A new empty file "bm~XXXXXX.html" (mode 0600) in tempDir ("" = the system's temporary folder), or in its
// "temp" sub-folder when that folder is the program folder; "" when none could be made.
std::string GetTempDocFileName(const std::string& programDir, const std::string& tempDir = {});
