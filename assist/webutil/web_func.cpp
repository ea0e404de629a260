/*
 * Works on "/"-separated paths and links as plain text, and adds an image-tag builder, a host
 * look-up, a mask match and the user's name. MakeRelativeUrl and ResolveRelativeUrl are
 * counterparts that both climb folders through StripLastSegment, one counting the steps as "../",
 * the other consuming them. Neither looks at the disk, so links in the file system are not
 * followed. Failures come back as empty or fallback strings.
 */
#include "web_func.h"
#include <cstdlib>
#include <netdb.h>
#include <arpa/inet.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

std::string StripLastSegment(char c, std::string_view text)
{
    if (text.size() < 2)
        return {};
    // Starting at size - 2 skips a closing delimiter, so "a/b/" gives "a/" and not itself again.
    size_t at = text.rfind(c, text.size() - 2);
    if (at == std::string_view::npos)
        return {};
    return std::string(text.substr(0, at + 1));
}

std::string MakeRelativeUrl(std::string_view base, std::string_view target)
{
    if (target.starts_with(base))
        return std::string(target.substr(base.size()));
    // From "/s/a/b/" to "/s/c.html" two strips reach "/s/", giving "../../c.html". Each strip
    // shortens the base, so the loop ends.
    std::string shortened(base);
    int steps = 0;
    while (!shortened.empty() && !target.starts_with(shortened)) {
        shortened = StripLastSegment('/', shortened);
        ++steps;
    }
    if (shortened.empty())
        return {};
    std::string link;
    for (int i = 0; i < steps; ++i)
        link += "../";
    link += target.substr(shortened.size());
    return link;
}

static bool HasDriveLetter(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string ResolveRelativeUrl(std::string_view base, std::string_view link)
{
    if (link.starts_with('/'))
        return HasDriveLetter(base) ? std::string(base.substr(0, 2)) + std::string(link) : std::string(link);
    std::string folder(base);
    // Only leading steps are folded; a "../" further on stays in the result. Steps beyond the top
    // leave folder empty, and the rest of the link is then returned as a relative path.
    while (link.starts_with("../")) {
        folder = StripLastSegment('/', folder);
        link.remove_prefix(3);
    }
    while (link.starts_with("./"))
        link.remove_prefix(2);
    return folder + std::string(link);
}

static std::string Replaced(std::string_view text, char from, char to)
{
    std::string s(text);
    for (char& c : s)
        if (c == from)
            c = to;
    return s;
}

std::string BackslashToSlash(std::string_view text) { return Replaced(text, '\\', '/'); }
std::string SlashToBackslash(std::string_view text) { return Replaced(text, '/', '\\'); }

std::string AddTrailingDelimiter(std::string_view path)
{
    std::string s(path);
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s;
}

std::string BuildImgTag(std::string_view source, int width, int height, int altMode, bool alt, bool border, bool xhtml)
{
    std::string tag = "<img src=\"" + std::string(source) + "\" ";
    // Both sizes must lie in 1 to 4999; if one does not, neither is written.
    if (width > 0 && width < 5000 && height > 0 && height < 5000)
        tag += "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" ";
    if (border)
        tag += "border=\"0\" ";
    if (alt)
        tag += altMode == 1 ? "alt=\"" + std::string(source) + "\" " : std::string("alt=\"\" ");
    if (xhtml) {
        tag += "/>";
    } else {
        // Each attribute ends in a blank. It separates "/>" in XHTML, but is taken off before a
        // plain ">".
        tag.pop_back();
        tag += '>';
    }
    return tag;
}

std::string HostToIP(const std::string& host)
{
    if (host.empty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    std::string result;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                result = text;
            break;
        }
    }
    ::freeaddrinfo(found);
    return result;
}

bool MatchWildcard(std::string_view name, std::string_view mask)
{
    // match(i, j) for the rest of the name from i and of the mask from j, filled from the ends backwards
    // so that long names and many stars stay within |name| x |mask| steps.
    const size_t n = name.size(), m = mask.size();
    // Two rows replace the full table: next holds the results for name position i + 1, cur those
    // for i. After the last swap next is row 0, whose first entry covers the whole name and mask.
    std::vector<char> next(m + 1), cur(m + 1);
    for (size_t i = n + 1; i-- > 0;) {
        // Backwards, because a star reads cur[j + 1] of the same row (it takes nothing) besides
        // next[j] (it takes one character). For "ab" against "*b" the star takes "a" through
        // next[0].
        for (size_t j = m + 1; j-- > 0;) {
            bool r;
            if (m - j == 1 && mask[j] == '*')
                r = true;
            else if (i == n)
                r = j == m;
            else if (j == m)
                r = false;
            else if (mask[j] == '*')
                r = cur[j + 1] || next[j];
            else if (mask[j] == '?')
                r = next[j + 1];
            else
                r = mask[j] == name[i] && next[j + 1];
            cur[j] = r;
        }
        next.swap(cur);
    }
    return next[0];
}

std::string GetWindowsUserName()
{
    // sysconf gives -1 when the system names no limit, hence the fallback size. pw_name points
    // into buffer, so the name is copied into the returned string before buffer goes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return found->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return "unknown";
}

bool IsVersionControlFolder(std::string_view name)
{
    // The whole name must match with its case: "cvs" and ".github" are ordinary folders.
    for (std::string_view vc : {".git", ".svn", ".hg", "_darcs", ".bzr", "CVS"})
        if (name == vc)
            return true;
    return false;
}
