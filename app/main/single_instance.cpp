/*
 * Decides which process is the running instance by means of a lock file, and passes a later
 * start's text to that instance over a local socket. The first instance calls Acquire, then
 * Listen; a later start calls HandOff, which sends a ping, checks the echo, sends the text and
 * waits for the answer. On the listening side NewConnection registers a socket, Watch times it
 * out, and ReadFrom cuts frames from its bytes and calls OnOpenCommandLine. The sets and the
 * buffer map are keyed by socket pointer.
 */
#include "single_instance.h"
#include "platform/strutil.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Frames: a 32-bit big-endian length, then a kind byte and its payload.
constexpr char kPing = 'P';
constexpr char kOpen = 'O';
constexpr char kDone = 'D';

// The length counts the kind byte but not its own four bytes: a payload of 2 bytes gives a length
// of 3 and a frame of 7 bytes.
QByteArray Frame(char kind, const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size() + 1), frame.data());
    frame.append(kind);
    frame.append(payload);
    return frame;
}

// Takes one whole frame off the front of buffer; false while it is incomplete. tooLong: damage.
bool TakeFrame(QByteArray& buffer, char& kind, QByteArray& payload, bool& tooLong)
{
    tooLong = false;
    if (buffer.size() < 4)
        return false;
    const quint32 size = qFromBigEndian<quint32>(buffer.constData());
    // The limit is tested before the rest is awaited, so a damaged length cannot make the buffer
    // grow without end, and 4 + size cannot overflow.
    if (size == 0 || size > TSingleInstance::kMaxMessage) {
        tooLong = true;
        return false;
    }
    if (quint32(buffer.size()) < 4 + size)
        return false;
    kind = buffer[4];
    payload = buffer.mid(5, size - 1);
    buffer.remove(0, 4 + size);
    return true;
}

// SO_PEERCRED has the kernel name the user at the other end, so the peer does not state it itself.
// A failed query counts as another user.
bool SameUser(QLocalSocket* socket)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
}

// The milliseconds left, at least one: a wait of 0 would not wait at all.
int Remaining(const QDeadlineTimer& deadline) { return int(std::max<qint64>(deadline.remainingTime(), 1)); }

// Reads until a frame of the wanted kind arrives; false past the deadline, on a closed connection or damage.
bool AwaitFrame(QLocalSocket& socket, char wanted, QByteArray& payload, const QDeadlineTimer& deadline)
{
    QByteArray buffer;
    for (;;) {
        char kind = 0;
        bool tooLong = false;
        // Buffered bytes are tried before the connection state, so an answer that came just before
        // the peer closed still counts. The first whole frame decides: another kind ends the wait
        // with false.
        if (TakeFrame(buffer, kind, payload, tooLong))
            return kind == wanted;
        if (tooLong || socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return false;
        if (!socket.waitForReadyRead(Remaining(deadline)))
            return false;
        buffer.append(socket.readAll());
    }
}

} // namespace

std::string InstanceRuntimeDir(std::string* why)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dir.isEmpty())
        return QFile::encodeName(dir).toStdString();
    return PrivateRuntimeDir(why);
}

std::string PrivateRuntimeDir(std::string* why)
{
    const auto fail = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return std::string();
    };
    std::string cache = qEnvironmentVariable("XDG_CACHE_HOME").toStdString();
    // A relative XDG_CACHE_HOME is passed over like an unset one, since it would depend on the
    // working folder and two starts could look in different places.
    if (cache.empty() || cache[0] != '/') {
        const std::string home = QFile::encodeName(QDir::homePath()).toStdString();
        if (home.empty() || home == "/")
            return fail("no home folder");
        cache = home + "/.cache";
    }
    const std::string dir = cache + "/brindlemark-runtime";
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    // mkdir sets the mode as it creates the folder, so there is no moment at which others may
    // enter. EEXIST goes on to the checks below, which judge a folder made earlier.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(dir + ": " + std::strerror(errno));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link of this name fails the folder test even
    // when it points to a folder.
    if (::lstat(dir.c_str(), &st) != 0)
        return fail(dir + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return fail(dir + ": not a folder of this user");
    // The mask picks the group and other bits: mode 0755 leaves 055 and is tightened, 0700 leaves
    // 0 and needs no chmod.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return fail(dir + ": " + std::strerror(errno));
    return dir;
}

std::string BuildHandOffText(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args)
        text += "\r\n" + arg;
    return text;
}

std::vector<std::string> SplitHandOffText(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 2;
    }
    return lines;
}

std::string HandOffWorkingFolder(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        // An option with nothing after the equals sign is skipped, which also keeps back() off an
        // empty string. The first line that names a folder wins.
        if (!line.starts_with(kHandOffFolderOption) || line.size() == kHandOffFolderOption.size())
            continue;
        const std::string folder = line.substr(kHandOffFolderOption.size());
        return folder.back() == '/' ? folder : folder + "/";
    }
    return {};
}

std::vector<std::string> AbsoluteArguments(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> result;
    for (const std::string& arg : args) {
        // Options stay as they are; a blank is nothing to open.
        if (arg.starts_with("--") || Trim(arg).empty()) {
            result.push_back(arg);
            continue;
        }
        // Joining and normalizing work on the text alone, without the disk: sub/../a.txt against
        // /home/u/ becomes /home/u/a.txt. With an empty folder a relative name stays relative.
        std::filesystem::path path(Trim(arg));
        if (path.is_relative())
            path = std::filesystem::path(folder) / path;
        result.push_back(path.lexically_normal().string());
    }
    return result;
}

TSingleInstance::TSingleInstance(std::string runtimeDir) : runtimeDir_(std::move(runtimeDir)) {}

TSingleInstance::~TSingleInstance() { Release(); }

std::string TSingleInstance::LockPath() const { return runtimeDir_ + "/" + kInstanceName + ".lock"; }

std::string TSingleInstance::SocketPath() const { return runtimeDir_ + "/" + kInstanceName; }

TSingleInstance::TRole TSingleInstance::Acquire()
{
    if (runtimeDir_.empty())
        return irFailed;
    lock_ = std::make_unique<QLockFile>(QFile::decodeName(LockPath().c_str()));
    // Only a dead holder makes a lock stale, never its age: a long run keeps its lock.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return irFirst;
    // The error must be read before reset destroys the lock object. LockFailedError means another
    // holder; other errors, such as a folder without write permission, give irFailed.
    const QLockFile::LockError error = lock_->error();
    lock_.reset();
    return error == QLockFile::LockFailedError ? irSecond : irFailed;
}

bool TSingleInstance::Listen()
{
    // Without the lock, the removal below could take away a live instance's socket file. A
    // repeated call reports true and leaves the listening server alone.
    if (!lock_ || server_)
        return server_ != nullptr;
    const QString path = QFile::decodeName(SocketPath().c_str());
    QLocalServer::removeServer(path); // left by an instance that was killed
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(8);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::NewConnection);
    if (!server_->listen(path)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    return true;
}

void TSingleInstance::NewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!SameUser(socket) || int(connections_.size()) >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_.insert(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // By the time destroyed is emitted the object is half gone, so the pointer serves as a key
        // alone. busy_ is left to ReadFrom, which may still be on the stack for this socket.
        connect(socket, &QObject::destroyed, this, [this, socket] {
            buffers_.erase(socket);
            connections_.erase(socket);
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        Watch(socket);
    }
}

// Each connection must bring a whole frame within the idle time, or it goes (with what it held).
void TSingleInstance::Watch(QLocalSocket* socket)
{
    auto* idle = new QTimer(socket);
    idle->setObjectName(QStringLiteral("idle"));
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [this, socket, idle] {
        // A handler may take longer than the timeout, so the time starts over instead of the
        // connection being dropped under it.
        if (busy_.contains(socket)) {
            idle->start(IdleTimeoutMs);
            return;
        }
        buffers_.erase(socket);
        socket->abort();
        socket->deleteLater();
    });
    idle->start(IdleTimeoutMs);
}

void TSingleInstance::ReadFrom(QLocalSocket* socket)
{
    // While a hand-off is handled (maybe asking the user), later bytes wait in the socket.
    if (busy_.contains(socket))
        return;
    QPointer<QLocalSocket> alive(socket);
    busy_.insert(socket);
    // Works on a local copy, since the handler may run an event loop in which the socket and its
    // buffers_ entry go away.
    QByteArray buffer = buffers_[socket] + socket->readAll();
    char kind = 0;
    QByteArray payload;
    bool damaged = false;
    while (!damaged && TakeFrame(buffer, kind, payload, damaged)) {
        // Restarted for a complete frame, not for loose bytes, so a sender that trickles out an
        // unfinished frame still times out.
        if (auto* idle = socket->findChild<QTimer*>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly))
            idle->start(IdleTimeoutMs);
        if (kind == kPing) {
            socket->write(Frame(kPing, payload));
            socket->flush();
        } else if (kind == kOpen) {
            // The sender has its answer first: what the handler does (a question, a box) never holds it.
            socket->write(Frame(kDone, {}));
            socket->flush();
            if (OnOpenCommandLine)
                OnOpenCommandLine(payload.toStdString());
            if (!alive)
                break;
            // Bytes that came during the handler had their readyRead turned away by the busy_
            // test, so they are fetched here.
            buffer.append(socket->readAll());
        } else {
            damaged = true;
        }
    }
    busy_.erase(socket);
    if (!alive) {
        buffers_.erase(socket);
        return;
    }
    if (damaged) {
        buffers_.erase(socket);
        socket->abort();
        return;
    }
    buffers_[socket] = buffer;
}

void TSingleInstance::AnswerPending()
{
    if (!server_)
        return;
    // A wait of no time takes what is there: each call accepts one connection and reads what came.
    server_->waitForNewConnection(0);
    // Copied as guarded pointers, because handlers run by the waits below can change connections_
    // and delete sockets.
    const std::vector<QPointer<QLocalSocket>> open(connections_.begin(), connections_.end());
    for (const QPointer<QLocalSocket>& socket : open)
        if (socket && !busy_.contains(socket.data()) && socket->state() == QLocalSocket::ConnectedState)
            socket->waitForReadyRead(0);
}

bool TSingleInstance::HandOff(const std::string& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(QFile::decodeName(SocketPath().c_str()));
    if (!socket.waitForConnected(Remaining(deadline)))
        return false;
    std::random_device random;
    // A fresh 64-bit token must come back unchanged, so a listener that merely accepts connections
    // or sends a fixed reply does not pass for the running instance.
    QByteArray token = QByteArray::number(quint64(random()) << 32 | random(), 16);
    socket.write(Frame(kPing, token));
    QByteArray answer;
    if (!socket.waitForBytesWritten(Remaining(deadline)) || !AwaitFrame(socket, kPing, answer, deadline) ||
        answer != token)
        return false;
    socket.write(Frame(kOpen, QByteArray::fromStdString(text)));
    // A long text goes out in pieces as the running instance reads it.
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
        if (!socket.waitForBytesWritten(Remaining(deadline)))
            break;
    const bool done = AwaitFrame(socket, kDone, answer, deadline);
    socket.disconnectFromServer();
    return done;
}

void TSingleInstance::Release()
{
    // The server goes before the lock: otherwise a new first instance could take the lock and
    // create its socket while this one still had the same path to clean up.
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}
