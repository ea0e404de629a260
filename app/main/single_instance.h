// One running program per user: a lock in the runtime folder, and a local socket over which a later start
// proves the running one speaks our protocol and hands it the files to open.
#pragma once
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// $XDG_RUNTIME_DIR, else Qt's own runtime folder (made with mode 0700), else a private folder under the
// user's cache folder; "" when there is none, with the reason in why.
std::string InstanceRuntimeDir(std::string* why = nullptr);
// The fallback: "brindlemark-runtime" in $XDG_CACHE_HOME (default ~/.cache), made with mode 0700 and used
// only when it is a folder of this user that no one else may enter; "" otherwise, with the reason in why.
std::string PrivateRuntimeDir(std::string* why = nullptr);

// CR LF before every argument, as the running instance reads it.
std::string BuildHandOffText(const std::vector<std::string>& args);
// The lines of a hand-off text, each trimmed of blanks and control characters; empty lines are dropped.
std::vector<std::string> SplitHandOffText(std::string_view text);
// Relative names made absolute against folder (the running instance has a working folder of its own).
std::vector<std::string> AbsoluteArguments(const std::vector<std::string>& args, const std::string& folder);
// The line of a hand-off that names the sender's working folder; the running instance opens nothing for it.
inline constexpr std::string_view kHandOffFolderOption = "--working-folder=";
// That folder with a trailing "/", or "" when the lines name none.
std::string HandOffWorkingFolder(const std::vector<std::string>& lines);

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kInstanceName = "VIREVIVIVIREZ_4";
    // A hand-off longer than this is damage: the connection is dropped unread.
    static constexpr uint32_t kMaxMessage = 4u << 20;
    // Connections beyond this are closed at once; each holds at most one unfinished frame.
    static constexpr int kMaxConnections = 8;
    // A connection that sends no complete frame for this long is dropped (not while its frame is handled).
    int IdleTimeoutMs = 5000;

    enum TRole { irFailed, irFirst, irSecond };

    explicit TSingleInstance(std::string runtimeDir = InstanceRuntimeDir());
    ~TSingleInstance() override;

    // irFirst when this process now holds the lock (a lock left by a dead process is taken over),
    // irSecond when a live instance holds it, irFailed when no lock can be made.
    TRole Acquire();
    // The first instance: the stale socket file removed, then listening for the same user only.
    bool Listen();
    // A later start: the ping, then the text, and the running instance's answer that it has the text,
    // all within timeoutMs. False when no instance answered in time.
    bool HandOff(const std::string& text, int timeoutMs = 3000);
    // The first instance while a long step keeps its event loop from running: takes the connections that
    // wait and answers what they sent, without running anything else. OnOpenCommandLine runs from here too.
    void AnswerPending();
    // Stops listening and releases the lock.
    void Release();

    // Runs on the first instance's user-interface thread for each hand-off, after the sender has its answer.
    std::function<void(const std::string& text)> OnOpenCommandLine;

    std::string LockPath() const;
    std::string SocketPath() const;

private:
    void NewConnection();
    void ReadFrom(QLocalSocket* socket);

    std::string runtimeDir_;
    void Watch(QLocalSocket* socket);

    std::unordered_map<QLocalSocket*, QByteArray> buffers_;
    std::unordered_set<QLocalSocket*> connections_;
    std::unordered_set<QLocalSocket*> busy_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
