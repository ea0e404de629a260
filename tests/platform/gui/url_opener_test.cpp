#include "platform/gui/url_opener.h"
#include <QUrl>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(UrlOpener, HandsOnWebAddressesOnly)
{
    std::vector<std::string> opened;
    const TUrlReceiver previous = SetUrlReceiver([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    struct Case { const char* address; bool taken; };
    const Case cases[] = {
        {"http://localhost/index.php", true}, {" https://example.org/a?b=1 ", true}, {"HTTP://LOCALHOST/", true},
        {"file:///bin/sh", false}, {"/usr/bin/xterm", false}, {"javascript:alert(1)", false},
        {"ftp://example.org/", false}, {"", false}, {"   ", false}, {"http://", false}, {"localhost/x.php", false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(OpenUrl(c.address), c.taken) << c.address;
        EXPECT_EQ(opened.size(), c.taken ? 1u : 0u) << c.address;
    }
    SetUrlReceiver(previous);
}

} // namespace
