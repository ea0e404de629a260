// Links between folders and files written with "/", the image-tag builder, host look-up, wildcard match, user name.
#pragma once
#include <string>
#include <string_view>

// The text up to and including the last c that stands before its final character ("" when there is none).
std::string StripLastSegment(char c, std::string_view text);
// The link from base (ending in "/") to target; "" when they share no beginning at all.
std::string MakeRelativeUrl(std::string_view base, std::string_view target);
// The path that link names seen from base. A leading "/" is the root: of the drive when base starts with
// a drive letter and ":", else of the file system.
std::string ResolveRelativeUrl(std::string_view base, std::string_view link);

std::string BackslashToSlash(std::string_view text);
std::string SlashToBackslash(std::string_view text);
// Appends the folder delimiter "/" unless the path is empty or already ends in one.
std::string AddTrailingDelimiter(std::string_view path);

// altMode 1 writes the source as alt text, any other mode an empty one.
std::string BuildImgTag(std::string_view source, int width, int height, int altMode, bool alt, bool border, bool xhtml);

// The first IPv4 address of host in dotted form; "" when the name is not found.
std::string HostToIP(const std::string& host);

// Case-sensitive match of "*" and "?" masks. A mask ending in two or more "*" needs at least one more
// character of the name once the rest has matched (so "a" does not match "a**").
bool MatchWildcard(std::string_view name, std::string_view mask);

// The name of the user running the program, or "unknown".
std::string GetWindowsUserName();

// The folder names that version control keeps its own data in (.git, .svn, .hg, _darcs, .bzr, CVS): runs
// over a site's files never read or write them.
bool IsVersionControlFolder(std::string_view name);
