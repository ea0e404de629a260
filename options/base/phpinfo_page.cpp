#include "phpinfo_page.h"
#include "platform/codepage.h"
#include "platform/regexpr.h"
#include "platform/strutil.h"
#include <QUrl>
#include <algorithm>

namespace {

// Today's pages put attributes on the heading and the anchors and may follow the version with a build
// text ("8.1.2-1ubuntu2.14"); the older forms match as well.
constexpr std::string_view kVersionPattern = R"(<h1[^>]*>php[ a-z]* *([0-9\.]+) *([a-z]+[0-9]*)?[^<]*</h1>)";
constexpr std::string_view kModulePattern = R"(<a +name="module_[^"]+"[^>]*>([^<>]+)</a>)";
constexpr std::string_view kAdditionalPattern = R"(<h2[^>]*>additional modules</h2>.*<table[^>]*>(.*)</table>)";
constexpr std::string_view kCellPattern = R"(<td>([^<]+)</td>)";

// The table expression backtracks polynomially on a page with the heading and many unclosed tables; a
// real page needs a small part of this.
constexpr uint32_t kMatchLimit = 2'000'000;
constexpr uint32_t kDepthLimit = 10'000;

TRegExprOptions PageOptions(bool ungreedy)
{
    TRegExprOptions options;
    options.Utf = false;
    options.Caseless = true;
    options.DotAll = true;
    options.Ungreedy = ungreedy;
    options.MatchLimit = kMatchLimit;
    options.DepthLimit = kDepthLimit;
    return options;
}

// Every first group of the expression's matches in text, in page order; false when the expression gave up.
bool CollectModules(TRegExpr& expression, std::string_view text, TPhpInfo& info)
{
    for (bool more = expression.Exec(text); more; more = expression.ExecNext()) {
        info.Modules.emplace_back(expression.Match(1));
        info.Found = true;
    }
    return !expression.LimitHit();
}

// Sorted once all are in: inserting each in place costs the square of the count on a page in falling order.
// Of names equal ignoring case the first the page gives stays.
void SortModules(std::vector<std::string>& modules)
{
    const auto less = [](const std::string& a, const std::string& b) { return CompareTextAscii(a, b) < 0; };
    std::stable_sort(modules.begin(), modules.end(), less);
    modules.erase(std::unique(modules.begin(), modules.end(),
                              [](const std::string& a, const std::string& b) { return SameTextAscii(a, b); }),
                  modules.end());
}

bool ReadVersion(std::string_view page, TPhpInfo& info)
{
    TRegExpr version(kVersionPattern, PageOptions(false));
    if (version.Exec(page)) {
        info.Version = std::string(version.Match(1));
        std::replace(info.Version.begin(), info.Version.end(), '.', '_');
        info.VersionSuffix = LowerCaseAscii(version.Match(2));
    }
    return !version.LimitHit();
}

bool ReadAdditionalModules(std::string_view page, TPhpInfo& info)
{
    TRegExpr table(kAdditionalPattern, PageOptions(true));
    if (!table.Exec(page))
        return !table.LimitHit();
    TRegExpr cell(kCellPattern, PageOptions(true));
    return CollectModules(cell, table.Match(1), info);
}

} // namespace

TPhpInfo ReadPhpInfoPage(std::string_view page)
{
    TPhpInfo info;
    TRegExpr module(kModulePattern, PageOptions(true));
    if (ReadVersion(page, info) && CollectModules(module, page, info) && ReadAdditionalModules(page, info)) {
        SortModules(info.Modules);
        return info;
    }
    TPhpInfo gaveUp;
    gaveUp.LimitHit = true;
    return gaveUp;
}

std::string RememberedInfoUrl(const std::string& address)
{
    const QUrl url(BytesToQString(address), QUrl::TolerantMode);
    if (url.password().isEmpty())
        return address;
    return QStringToBytes(url.toString(QUrl::RemovePassword));
}

void RememberInfoUrl(std::vector<std::string>& urls, const std::string& address)
{
    const std::string remembered = RememberedInfoUrl(address);
    if (std::find(urls.begin(), urls.end(), remembered) != urls.end())
        return;
    urls.insert(urls.begin(), remembered);
    if (urls.size() > kMaxInfoUrls)
        urls.resize(kMaxInfoUrls);
}
