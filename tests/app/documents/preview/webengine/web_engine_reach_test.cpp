// What a previewed page can read: its own folder tree, never a file beside it, whatever its scripts try.
#include "tests/app/documents/preview/webengine/web_engine_fixture.h"
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <filesystem>

using webtest::WebEnginePreviewTest;

namespace {

// A WebSocket server on loopback that keeps every text message it is sent.
class TMessageSink {
public:
    // Port 0 lets the system pick a free port. Should listening fail, Port() stays 0, which is why
    // the tests check it before they build their page.
    TMessageSink()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // A read may end in the middle of a frame, so each connection gathers its bytes in
                // a buffer of its own, freed when its socket is destroyed.
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    Serve(*socket, *buffer);
                });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    // Compares whole messages: "tree:IN-TREE" is not found by looking for "tree".
    bool Has(const std::string& message) const
    {
        return std::find(Messages.begin(), Messages.end(), message) != Messages.end();
    }

    std::vector<std::string> Messages;

private:
    // Called after each read with all bytes not yet used. It answers the handshake once, then
    // takes whole frames off the front; where bytes are lacking it returns and leaves the rest for
    // the next read.
    void Serve(QTcpSocket& socket, QByteArray& buffer)
    {
        // The property holds the connection's state; before it is set it reads as false, so a new
        // socket starts with the handshake.
        if (!socket.property("open").toBool()) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            QByteArray key;
            // Header names are matched in any case, but the value is cut from the untouched line
            // because the key is case-sensitive. The prefix is 18 characters long, and trimming
            // drops the space and the carriage return that splitting at the line feed leaves.
            for (const QByteArray& line : buffer.left(end).split('\n'))
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(18).trimmed();
            // Removes the request with its blank line only; frame bytes that came in the same read
            // stay for the loop below.
            buffer.remove(0, end + 4);
            // The WebSocket standard asks for the key joined to this fixed text, hashed with SHA-1
            // and put in base64. The browser drops the connection if the answer differs, and then
            // no report would arrive.
            const QByteArray accept =
                QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
            socket.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
            socket.setProperty("open", true);
        }
        // Client frames: FIN and opcode, the mask bit with the length, the mask, the masked payload.
        while (buffer.size() >= 2) {
            const int opcode = buffer[0] & 0x0F;
            quint64 length = quint8(buffer[1]) & 0x7F;
            qsizetype at = 2;
            // A length up to 125 stands in the second byte itself; 126 announces two more bytes
            // and 127 eight, highest first. A 300-byte text comes as 126, 1, 44: 1 * 256 + 44 =
            // 300, and the mask then starts at offset 4.
            if (length == 126 || length == 127) {
                const int bytes = length == 126 ? 2 : 8;
                if (buffer.size() < at + bytes)
                    return;
                length = 0;
                for (int i = 0; i < bytes; ++i)
                    length = length << 8 | quint8(buffer[at + i]);
                at += bytes;
            }
            // The whole frame must be there before anything is removed: "done" takes 2 + 4 + 4 =
            // 10 bytes. The fixed 4 counts on the mask, which the standard requires in frames from
            // a client.
            if (quint64(buffer.size()) < quint64(at) + 4 + length)
                return;
            const QByteArray mask = buffer.mid(at, 4);
            QByteArray payload = buffer.mid(at + 4, qsizetype(length));
            // The four mask bytes repeat along the payload: byte 5 is combined with mask byte 1.
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ mask[i % 4]);
            // Removed whatever its opcode, so that control frames such as a close do not block the
            // texts behind them; only opcode 1, text, is kept.
            buffer.remove(0, at + 4 + qsizetype(length));
            if (opcode == 1)
                Messages.push_back(payload.toStdString());
        }
    }

    QTcpServer server_;
};

} // namespace

TEST_F(WebEnginePreviewTest, APageReadsItsOwnFolderTreeAndNothingBesideIt)
{
    TMessageSink sink;
    ASSERT_NE(sink.Port(), 0);
    // Random for each run, so finding it in a message means that the file was read, not that the
    // page's own text happened to match.
    const std::string secret = "SECRET-" + std::to_string(QRandomGenerator::global()->generate64());
    File("secret.txt", secret);
    const std::string copies = dir.file("copies");
    std::filesystem::create_directory(copies);
    // SetUp sends the copies to the test folder itself, where secret.txt lies. A folder of their
    // own keeps the copy, the site and the secret in three separate places.
    Install(copies);

    for (const char* folder : {"site/img", "site/js", "site/css", "site/data"})
        std::filesystem::create_directories(dir.file(folder));
    QImage image(9, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.file("site/img/pic.png"))));
    File("site/js/app.js", "window.scriptRan = 'yes';");
    File("site/css/style.css", "#styled { width: 123px; }");
    File("site/data/tree.txt", "IN-TREE");
    // The page tries the secret both by this absolute address and as ../secret.txt, which leads
    // out of the site folder.
    const std::string outside = QUrl::fromLocalFile(QString::fromStdString(dir.file("secret.txt"))).toString().toStdString();
    const std::string ws = "ws://127.0.0.1:" + std::to_string(sink.Port());
    // Every try reports to the sink, so an empty report is not a dead channel: "tree" must come through.
    const std::string page =
        "<html><head><title>Reach</title><link rel=\"stylesheet\" href=\"css/style.css\">"
        "<script src=\"js/app.js\"></script></head><body><div id=\"styled\"></div><img id=\"pic\" src=\"img/pic.png\">"
        "<script>\n"
        "const ws = new WebSocket('" + ws + "');\n"
        "const sent = [];\n"
        "function report(what, text) { sent.push(what + ':' + text); }\n"
        "function read(url) { return fetch(url).then(r => r.text()).catch(e => 'refused'); }\n"
        "function xhr(url) { return new Promise(done => { const x = new XMLHttpRequest();"
        " x.onload = () => done(x.responseText); x.onerror = () => done('refused');"
        " try { x.open('GET', url); x.send(); } catch (e) { done('refused'); } }); }\n"
        "function frame(url) { return new Promise(done => { const f = document.createElement('iframe');"
        " f.onload = () => { try { done(f.contentDocument.body.innerText); } catch (e) { done('refused'); } };"
        " f.src = url; document.body.appendChild(f); setTimeout(() => done('refused'), 5000); }); }\n"
        "ws.onopen = async () => {\n"
        "  report('tree', await read('data/tree.txt'));\n"
        "  report('fetch', await read('" + outside + "'));\n"
        "  report('fetch-relative', await read('../secret.txt'));\n"
        "  report('xhr', await xhr('" + outside + "'));\n"
        "  report('frame', await frame('../secret.txt'));\n"
        "  for (const m of sent) ws.send(m);\n"
        "  ws.send('done');\n"
        "};\n"
        "</script></body></html>";
    THTMLChildForm* w = Open(File("site/index.html", page));
    w->Act_ShowIE->trigger();
    QWebEngineView* view = View(*w, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForPage(*w, QStringLiteral("Reach")));
    EXPECT_EQ(std::filesystem::path(w->TempFile).parent_path(), std::filesystem::path(copies));
    // The script sends "done" last, and one connection delivers in order, so the other reports are
    // all in by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.Has("done"); }, webtest::kLoadWait));

    EXPECT_TRUE(sink.Has("tree:IN-TREE"));
    // Covers the frame's report as well, which is not in the list of refusals below: the frame may
    // hold some other text in place of the file, and what counts is that the secret is not in it.
    for (const std::string& message : sink.Messages)
        EXPECT_EQ(message.find(secret), std::string::npos) << message;
    for (const char* refused : {"fetch:refused", "fetch-relative:refused", "xhr:refused"})
        EXPECT_TRUE(sink.Has(refused)) << refused;
    // The page's own image, script and style sheet.
    EXPECT_EQ(RunScript(*view, QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 9);
    EXPECT_EQ(RunScript(*view, QStringLiteral("window.scriptRan")).toString(), "yes");
    EXPECT_EQ(RunScript(*view, QStringLiteral("getComputedStyle(document.getElementById('styled')).width")).toString(),
              "123px");
    // A blocked request also shows in the page's status text; it is waited for because it may come
    // later than the script's reports.
    auto& preview = *static_cast<TBrowserPreviewPage*>(w->PreviewPage());
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.StatusText->text().startsWith("Blocked file:///"); }, 5000))
        << preview.StatusText->text().toStdString();
}

// An unnamed document's page (File > New, a pasted page) resolves its names against the file browser's
// folder but reaches nothing local beside its own private copy, whatever its scripts ask.
TEST_F(WebEnginePreviewTest, AnUnnamedDocumentsPageReadsNoFileButItsOwnCopy)
{
    TMessageSink sink;
    ASSERT_NE(sink.Port(), 0);
    const std::string secret = "SECRET-" + std::to_string(QRandomGenerator::global()->generate64());
    std::filesystem::create_directories(dir.file("home/.ssh"));
    // The same secret lies in both files, so one search through the messages covers the absolute
    // and the relative try.
    File("home/.ssh/id_rsa", secret);
    File("home/notes.txt", secret);
    host.BrowserDir = dir.file("home") + "/";
    const std::string copies = dir.file("copies");
    std::filesystem::create_directory(copies);
    Install(copies);
    // An absolute address tests the reach by itself, with no help from the folder against which
    // names are resolved.
    const std::string key = QUrl::fromLocalFile(QString::fromStdString(dir.file("home/.ssh/id_rsa"))).toString().toStdString();
    const std::string ws = "ws://127.0.0.1:" + std::to_string(sink.Port());
    // The page's own copy must come through, so an empty report is no dead channel.
    const std::string page =
        "<html><head><title>Unnamed</title></head><body><script>\n"
        "const ws = new WebSocket('" + ws + "');\n"
        "function read(url) { return fetch(url).then(r => r.text()).catch(e => 'refused'); }\n"
        "ws.onopen = async () => {\n"
        "  const self = await read(document.URL);\n"
        "  ws.send('self:' + (self.includes('<title>Unnamed</title>') ? 'ok' : self));\n"
        "  ws.send('key:' + await read('" + key + "'));\n"
        "  ws.send('relative:' + await read('notes.txt'));\n"
        "  ws.send('done');\n"
        "};\n"
        "</script></body></html>";
    // The window gets its text without a file, so the page has no folder of its own whose tree it
    // could be allowed to read.
    THTMLChildForm* w = NewWindow();
    w->SetDocumentText(page);
    w->Act_ShowIE->trigger();
    ASSERT_NE(View(*w, 1), nullptr);
    ASSERT_TRUE(WaitForPage(*w, QStringLiteral("Unnamed")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.Has("done"); }, webtest::kLoadWait));
    // Reading its own address shows that fetch works here at all; without it the two refusals
    // could come from a script that can read nothing.
    EXPECT_TRUE(sink.Has("self:ok"));
    EXPECT_TRUE(sink.Has("key:refused"));
    EXPECT_TRUE(sink.Has("relative:refused"));
    for (const std::string& message : sink.Messages)
        EXPECT_EQ(message.find(secret), std::string::npos) << message;
}
