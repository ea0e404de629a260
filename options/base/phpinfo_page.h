// What a phpinfo() page says of its PHP, and the addresses such pages were read from.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct TPhpInfo {
    std::string Version;       // "8_2_36": the heading's version with "_" for "."
    std::string VersionSuffix; // "rc1", lower case
    std::vector<std::string> Modules; // sorted and without repeats, both ignoring case
    bool Found = false;    // the page named a module
    bool LimitHit = false; // an expression gave up on the page: nothing was taken from it
};

// Pages larger than this are read only this far.
inline constexpr size_t kMaxPhpInfoPage = size_t(8) << 20;

// Reads the version from the first PHP heading and the modules from the module anchors and the table of
// additional modules.
TPhpInfo ReadPhpInfoPage(std::string_view page);

// The form an address is remembered in: without its password.
std::string RememberedInfoUrl(const std::string& address);

// After a successful read: the address joins the list first, unless the list holds it already; the list
// keeps the newest kMaxInfoUrls.
inline constexpr size_t kMaxInfoUrls = 10;
void RememberInfoUrl(std::vector<std::string>& urls, const std::string& address);
