// The phpinfo() reader driven with keys against php's own server and the test's loopback pages.
#include "options/phpinfo_form.h"
#include "page_server.h"
#include "php_server.h"
#include "platform/regexpr.h"
#include "settings/comma_text.h"
#include "test_support.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace pagetest {

constexpr int kWait = 30000; // ms before a request that never ends counts as hanging

const QByteArray kModulesPage = "<h1 class=\"p\">PHP Version 7.4.3</h1>\n<h2><a name=\"module_core\" "
                                "href=\"#module_core\">Core</a></h2>\n<h2><a name=\"module_date\">date</a></h2>";

// The Part's expressions, as first written for older pages.
constexpr const char* kOldVersion = "<h1>php[ a-z]* *([0-9\\.]+) *([a-z]+[0-9]*)?</h1>";
constexpr const char* kOldModule = "<a +name=\"module_[^\"]+\">([^<>]+)</a>";

bool Matches(const char* pattern, const std::string& page, bool ungreedy)
{
    TRegExprOptions options;
    options.Utf = false;
    options.Caseless = true;
    options.DotAll = true;
    options.Ungreedy = ungreedy;
    TRegExpr expression(pattern, options);
    return expression.Exec(page);
}

std::set<std::string> Lower(const std::vector<std::string>& names)
{
    std::set<std::string> lower;
    for (const std::string& name : names)
        lower.insert(QString::fromStdString(name).toLower().toStdString());
    return lower;
}

// The whole body of a GET, through the reader's own request.
std::string Fetch(const std::string& address)
{
    TPhpInfoRequest request;
    bool done = false;
    request.OnDone = [&] { done = true; };
    EXPECT_TRUE(request.Start(address));
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWait));
    EXPECT_FALSE(request.Failed()) << request.Reason();
    return request.Body();
}

struct PhpInfoForm : ::testing::Test {
    bmtest::TRecordingDialogs dialogs;
    TPageServer server;
    std::unique_ptr<TphpinfoForm> form;

    void SetUp() override
    {
        // Requests go straight to the server, whatever proxy the environment names.
        qputenv("http_proxy", "http://127.0.0.1:1");
        server.Routes["/info"] = [](const QByteArray&) { return Reply(200, "OK", kModulesPage); };
        Open({});
    }
    void TearDown() override { qunsetenv("http_proxy"); }

    void Open(const std::vector<std::string>& urls)
    {
        form = std::make_unique<TphpinfoForm>();
        form->SetInfoUrls(MakeCommaText(urls));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Types the address into the combo box and presses Enter.
    void Go(const std::string& address)
    {
        form->cb_url->setFocus();
        QLineEdit* edit = form->cb_url->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(address));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    bool Ended() { return QTest::qWaitFor([&] { return !form->Busy(); }, kWait); }
    std::vector<std::string> Listed() const { return ParseCommaText(form->InfoUrls()); }
};

TEST_F(PhpInfoForm, ReadsTheVersionAndModulesOfARealServer)
{
    bmtest::TempDir root;
    bmtest::WriteFileBytes(root.file("info.php"), "<?php phpinfo();\n");
    bmtest::WriteFileBytes(root.file("ext.php"), "<?php echo PHP_VERSION, \"\\n\", implode(\"\\n\", get_loaded_extensions());\n");
    bmtest::TPhpServer php;
    ASSERT_TRUE(php.Start(root.path().string()));
    QList<QByteArray> facts = QByteArray::fromStdString(Fetch(php.Address("/ext.php"))).split('\n');
    ASSERT_GT(facts.size(), 5);
    const std::string version = facts.takeFirst().replace('.', '_').toStdString();
    std::vector<std::string> extensions;
    for (const QByteArray& name : facts)
        extensions.push_back(name.toStdString());

    Go(php.Address("/info.php"));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{});
    EXPECT_EQ(form->result(), mrYes);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Result().Version, version);
    EXPECT_EQ(Lower(form->Result().Modules), Lower(extensions));
    EXPECT_EQ(Listed(), std::vector<std::string>{php.Address("/info.php")});

    const std::string page = Fetch(php.Address("/info.php"));
    EXPECT_FALSE(Matches(kOldVersion, page, false));
    EXPECT_FALSE(Matches(kOldModule, page, true));
}

TEST_F(PhpInfoForm, LoopbackPages)
{
    server.Routes["/plain"] = [](const QByteArray&) { return Reply(200, "OK", "<h1>Configuration</h1>"); };
    server.Routes["/hostile"] = [](const QByteArray&) {
        return Reply(200, "OK", kModulesPage + "<h2>Additional Modules</h2>" + QByteArray("<table>x").repeated(20000));
    };
    server.Routes["/moved"] = [this](const QByteArray&) {
        return Reply(302, "Found", {}, "Location: " + QByteArray::fromStdString(server.Address("/info")) + "\r\n");
    };
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/info";
    closed.close();

    struct Case {
        std::string address;
        std::vector<std::string> boxes; // each box's text starts with this
        bool found;
    };
    const Case cases[] = {
        {server.Address("/info"), {}, true},
        {server.Address("/moved"), {}, true},
        {server.Address("/missing"), {"Failed: 404 Not Found"}, false},
        {server.Address("/plain"), {}, false},
        {server.Address("/hostile"), {"The page could not be read"}, false},
        {refused, {"Failed: 0 Connection refused"}, false},
        {"file:///etc/passwd", {"Only http and https"}, false},
        {"ftp://127.0.0.1/info", {"Only http and https"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Open({});
        dialogs.Texts.clear();
        Go(c.address);
        ASSERT_TRUE(Ended());
        ASSERT_EQ(dialogs.Texts.size(), c.boxes.size()) << ::testing::PrintToString(dialogs.Texts);
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_TRUE(dialogs.Texts[i].starts_with(c.boxes[i])) << dialogs.Texts[i];
        EXPECT_EQ(form->isVisible(), !c.found);
        EXPECT_EQ(form->result(), c.found ? mrYes : 0);
        EXPECT_EQ(Listed().size(), c.found ? 1u : 0u);
        EXPECT_TRUE(form->btn_go->isEnabled());
        EXPECT_FALSE(form->btn_stop->isEnabled());
    }
    EXPECT_EQ(TPageServer::Header(server.LastHead, "User-Agent"), "Mozilla/3.0 (compatible) Brindlemark");
    EXPECT_EQ(TPageServer::Header(server.LastHead, "Accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
}

TEST_F(PhpInfoForm, ALargeBodyStopsAtTheCap)
{
    server.Routes["/big"] = [](const QByteArray&) {
        return Reply(200, "OK", kModulesPage + QByteArray(20 << 20, 'x'));
    };
    TPhpInfoRequest request;
    bool done = false;
    request.OnDone = [&] { done = true; };
    ASSERT_TRUE(request.Start(server.Address("/big")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWait));
    EXPECT_TRUE(request.Capped());
    EXPECT_FALSE(request.Failed());
    EXPECT_EQ(request.Body().size(), kMaxPhpInfoPage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Closed == 1; }, kWait)); // the rest was not read

    Go(server.Address("/big"));
    ASSERT_TRUE(Ended());
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "The page is larger than 8 MB: only its first 8 MB were read.");
    EXPECT_EQ(form->result(), mrYes); // its start named modules
}

TEST_F(PhpInfoForm, AReplyHeadWithoutEndStopsAtTheTimeoutAndSaysSo)
{
    server.Routes["/endless"] = [](const QByteArray&) {
        TReply reply;
        reply.endlessHead = true;
        return reply;
    };
    form->Request().TimeoutSeconds = 1;
    Go(server.Address("/endless"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.HeadLines > 0; }, kWait));
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(form->Request().TimedOut());
    EXPECT_EQ(dialogs.Texts,
              std::vector<std::string>{"The server did not send the page within 1 seconds: the request was stopped."});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->btn_go->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Closed == 1; }, kWait)); // the client hung up
    // A page that follows on the same dialog is read as usual.
    dialogs.Texts.clear();
    Go(server.Address("/info"));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{});
    EXPECT_EQ(form->result(), mrYes);
}

TEST_F(PhpInfoForm, TheEleventhAddressAndPasswords)
{
    server.Routes["/secret"] = [](const QByteArray& head) {
        if (TPageServer::Header(head, "Authorization") == "Basic " + QByteArray("u:pw").toBase64())
            return Reply(200, "OK", kModulesPage);
        return Reply(401, "Unauthorized", {}, "WWW-Authenticate: Basic realm=\"php\"\r\n");
    };
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(server.Address("/old" + std::to_string(i)));

    Open(ten);
    Go(server.Address("/info"));
    ASSERT_TRUE(Ended());
    std::vector<std::string> expected = ten;
    expected.insert(expected.begin(), server.Address("/info"));
    expected.pop_back();
    EXPECT_EQ(Listed(), expected);

    Open(expected);
    Go(server.Address("/info"));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Listed(), expected); // a known address keeps its place

    const std::string withPassword = "http://u:pw@127.0.0.1:" + std::to_string(server.Port()) + "/secret";
    const std::string without = "http://u@127.0.0.1:" + std::to_string(server.Port()) + "/secret";
    Open({ten[0], "http://u:older@127.0.0.1:" + std::to_string(server.Port()) + "/secret"});
    EXPECT_EQ(Listed(), (std::vector<std::string>{ten[0], without}));
    Go(withPassword);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{});
    EXPECT_EQ(form->result(), mrYes);
    EXPECT_EQ(Listed(), (std::vector<std::string>{ten[0], without}));
    for (const std::string& url : Listed())
        EXPECT_EQ(url.find("pw"), std::string::npos) << url;
}

TEST_F(PhpInfoForm, NothingClosesItWhileARequestRunsAndStopEndsIt)
{
    server.Routes["/slow"] = [](const QByteArray&) { TReply held;
        held.hold = true;
        return held; };
    Go(server.Address("/slow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests == 1; }, kWait));
    ASSERT_TRUE(form->Busy());
    EXPECT_FALSE(form->btn_go->isEnabled());
    EXPECT_FALSE(form->btn_close->isEnabled());

    QTest::keyClick(form.get(), Qt::Key_Escape);
    QTest::mouseClick(form->btn_close, Qt::LeftButton);
    QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_FALSE(form->close()); // the window's close box
    QTest::qWait(300);           // longer than a mnemonic's click takes
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Busy());

    QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier); // a mnemonic clicks a little later
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Busy(); }, kWait));
    EXPECT_TRUE(form->btn_go->isEnabled());
    EXPECT_FALSE(form->btn_stop->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Closed == 1; }, kWait));
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{});

    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), mrCancel);
}

} // namespace pagetest
