// A server and connections without sockets: sent lines are kept, queued calls run when the test says.
#pragma once
#include "integrations/debugger/xdebug_tcp_server.h"
#include <functional>
#include <string>
#include <vector>

class TFakeConnection : public TXdebugTCPConnection {
public:
    TFakeConnection(TXdebugTCPServer& server, std::string peer) : TXdebugTCPConnection(server), peer_(std::move(peer)) {}

    std::vector<std::string> sent;
    bool disconnected = false;

protected:
    void SendText(const std::string& text) override
    {
        if (!disconnected)
            sent.push_back(text);
    }
    void ReadPeerAddress() override { peerAddress_ = peer_; }
    void Disconnect() override { disconnected = true; }

private:
    std::string peer_;
};

class TFakeServer : public TXdebugTCPServer {
public:
    bool failStart = false;

    bool StartListening() override
    {
        listening_ = !failStart;
        return listening_;
    }
    void StopListening() override { listening_ = false; }

    // A peer connects: the connection, or none when the peer check refuses it.
    TFakeConnection* Connect(const std::string& peer = "127.0.0.1")
    {
        if (!PeerAllowed(peer)) {
            RefusePeer(peer);
            return nullptr;
        }
        auto connection = std::make_unique<TFakeConnection>(*this, peer);
        TFakeConnection* made = connection.get();
        ConnectionMade(std::move(connection));
        return made;
    }
    // The peer closes its end.
    void Lose(TFakeConnection& connection) { ConnectionLost(connection); }

    // Runs the queued calls, as the event loop would once the current event returned.
    void RunPosted()
    {
        while (!posted_.empty()) {
            auto call = std::move(posted_.front());
            posted_.erase(posted_.begin());
            call();
        }
    }
    size_t PostedCount() const { return posted_.size(); }

protected:
    void Post(std::function<void()> call) override { posted_.push_back(std::move(call)); }

private:
    std::vector<std::function<void()>> posted_;
};
