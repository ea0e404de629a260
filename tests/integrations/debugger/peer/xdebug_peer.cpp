// A stand-in interpreter for the debugger tests: connects to the listener and plays a script.
//   xdebug_peer HOST PORT SCRIPT       (SCRIPT "-" reads standard input)
// Script lines (TEXT takes \n \r \t \0 \\ and \xHH escapes):
//   packet N        later sends go out N bytes per write (0: whole)
//   send TEXT       send TEXT
//   fill N TEXT     send TEXT N times
//   expect TEXT     the next line received, without its LF, is TEXT
//   expect-close    the listener closes the connection before sending anything more
//   quiet MS        nothing arrives within MS milliseconds
//   pause MS        wait MS milliseconds
//   close           close the connection and end
// Empty lines and lines starting with "#" are skipped. Exit code 0 when every step held.
#include "peer_escape.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 15000;

[[noreturn]] void Fail(const std::string& why)
{
    std::cerr << "xdebug_peer: " << why << "\n";
    std::exit(1);
}

std::string Visible(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out += char(c);
    }
    return out;
}

int Connect(const std::string& host, const std::string& port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        Fail("bad address " + host + " " + port);
    const int fd = socket(found->ai_family, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, found->ai_addr, found->ai_addrlen) != 0)
        Fail("cannot connect to " + host + " " + port + ": " + std::strerror(errno));
    freeaddrinfo(found);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

class Peer {
public:
    explicit Peer(int fd) : fd_(fd) {}

    // A listener that closes while we send is seen by the next expect-close.
    void Send(const std::string& bytes, size_t packet)
    {
        size_t at = 0;
        while (at < bytes.size() && !closed_) {
            const size_t n = packet == 0 ? bytes.size() - at : std::min(packet, bytes.size() - at);
            size_t sent = 0;
            while (sent < n) {
                const ssize_t w = ::send(fd_, bytes.data() + at + sent, n - sent, MSG_NOSIGNAL);
                if (w < 0 && (errno == EPIPE || errno == ECONNRESET)) {
                    closed_ = true;
                    return;
                }
                if (w < 0)
                    Fail(std::string("send failed: ") + std::strerror(errno));
                sent += size_t(w);
            }
            at += n;
            // Separate packets for the listener to read one by one; what it says meanwhile is kept
            // before a close of its own could discard it.
            if (packet != 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                while (!closed_ && Fill(0) == Read::Data) {
                }
            }
        }
    }

    // Waits up to ms for data.
    enum class Read { Data, Closed, TimedOut };
    Read Fill(int ms)
    {
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, ms);
        if (r == 0)
            return Read::TimedOut;
        char buf[65536];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            closed_ = true;
            return Read::Closed;
        }
        received_.append(buf, size_t(n));
        return Read::Data;
    }

    void Expect(const std::string& line)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        size_t lf;
        while ((lf = received_.find('\n')) == std::string::npos) {
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                Fail("timed out waiting for \"" + Visible(line) + "\", have \"" + Visible(received_) + "\"");
            if (Fill(left) == Read::Closed)
                Fail("closed while waiting for \"" + Visible(line) + "\", have \"" + Visible(received_) + "\"");
        }
        const std::string got = received_.substr(0, lf);
        received_.erase(0, lf + 1);
        if (got != line)
            Fail("expected \"" + Visible(line) + "\", received \"" + Visible(got) + "\"");
    }

    void ExpectClose()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        for (;;) {
            if (!received_.empty())
                Fail("expected the close, received \"" + Visible(received_) + "\"");
            if (closed_)
                return;
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                Fail("timed out waiting for the close");
            if (Fill(left) == Read::Closed)
                return;
        }
    }

    void Quiet(int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (!received_.empty())
                Fail("expected nothing, received \"" + Visible(received_) + "\"");
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now()).count());
            if (left <= 0 || Fill(left) != Read::Data)
                return;
        }
    }

    void Close() { ::close(fd_); }

private:
    int fd_;
    std::string received_;
    bool closed_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        Fail("usage: xdebug_peer HOST PORT SCRIPT");
    std::stringstream script;
    if (std::string(argv[3]) == "-") {
        script << std::cin.rdbuf();
    } else {
        std::ifstream in(argv[3], std::ios::binary);
        if (!in)
            Fail(std::string("cannot read ") + argv[3]);
        script << in.rdbuf();
    }
    Peer peer(Connect(argv[1], argv[2]));
    size_t packet = 0;
    std::string line;
    while (std::getline(script, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find(' ');
        const std::string verb = line.substr(0, blank);
        const std::string arg = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (verb == "packet")
            packet = size_t(std::stoul(arg));
        else if (verb == "send")
            peer.Send(dbgtest::PeerUnescape(arg), packet);
        else if (verb == "fill") {
            const size_t space = arg.find(' ');
            const size_t count = size_t(std::stoul(arg.substr(0, space)));
            const std::string unit = dbgtest::PeerUnescape(space == std::string::npos ? "" : arg.substr(space + 1));
            std::string bytes;
            bytes.reserve(count * unit.size());
            for (size_t i = 0; i < count; ++i)
                bytes += unit;
            peer.Send(bytes, packet);
        }
        else if (verb == "expect")
            peer.Expect(dbgtest::PeerUnescape(arg));
        else if (verb == "expect-close")
            peer.ExpectClose();
        else if (verb == "quiet")
            peer.Quiet(std::stoi(arg));
        else if (verb == "pause")
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
        else if (verb == "close")
            break;
        else
            Fail("unknown step: " + line);
    }
    peer.Close();
    return 0;
}
