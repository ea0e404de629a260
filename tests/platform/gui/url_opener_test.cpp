/*
 * Checks which addresses OpenUrl passes on and which it refuses. Each test installs a receiver
 * that records the URLs in place of opening them, runs a table of addresses and then puts the
 * earlier receiver back. The first table covers web addresses and other schemes, the second file
 * links to real files made in a temporary folder.
 */
#include "platform/gui/url_opener.h"
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(UrlOpener, HandsOnWebAddressesOnly)
{
    std::vector<std::string> opened;
    // The receiver refers to the local vector, so it must be replaced before the test returns.
    const TUrlReceiver previous = SetUrlReceiver([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    struct Case { const char* address; bool taken; };
    // Blanks around an address and capitals in its scheme are accepted; a scheme without a host,
    // or a host without a scheme, is not.
    const Case cases[] = {
        {"http://localhost/index.php", true}, {" https://example.org/a?b=1 ", true}, {"HTTP://LOCALHOST/", true},
        {"file:///bin/sh", false}, {"/usr/bin/xterm", false}, {"javascript:alert(1)", false},
        {"ftp://example.org/", false}, {"", false}, {"   ", false}, {"http://", false}, {"localhost/x.php", false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(OpenUrl(c.address), c.taken) << c.address;
        // The count is checked besides the result, as a refused address must not reach the
        // receiver at all.
        EXPECT_EQ(opened.size(), c.taken ? 1u : 0u) << c.address;
    }
    SetUrlReceiver(previous);
}

TEST(UrlOpener, HandsOnFileLinksOfPlainFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto make = [&](const char* name, QFile::Permissions permissions) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // A fatal assertion cannot be used in a lambda that returns a value, hence EXPECT.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        file.setPermissions(permissions);
        return QUrl::fromLocalFile(file.fileName()).toString().toStdString();
    };
    const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner;
    struct Case { std::string address; bool taken; };
    // An execute bit for the owner or for others is enough to refuse a file, and a .desktop name
    // is refused in either case even without one. The entries are built in order, so page.html
    // exists by the last one and only the foreign host can be the reason there.
    const Case cases[] = {
        {make("page.html", plain), true},
        {make("tool.sh", plain | QFile::ExeOwner), false},
        {make("other.sh", plain | QFile::ExeOther), false},
        {make("start.desktop", plain), false},
        {make("START.DESKTOP", plain), false},
        {QUrl::fromLocalFile(dir.path()).toString().toStdString(), false},
        {QUrl::fromLocalFile(dir.filePath("missing.html")).toString().toStdString(), false},
        {"file://otherhost" + QUrl::fromLocalFile(dir.filePath("page.html")).path().toStdString(), false},
    };
    std::vector<std::string> opened;
    const TUrlReceiver previous = SetUrlReceiver([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(OpenUrl(c.address), c.taken) << c.address;
        EXPECT_EQ(opened.size(), c.taken ? 1u : 0u) << c.address;
    }
    SetUrlReceiver(previous);
}

} // namespace
