// The debugger's "Connections" dialog: the listening address and the interpreters accepted beside loopback.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class TDir2URLCollection;
class TManualOptions;

// Why an address typed as an accepted peer is refused, as a format for the address; none when it is an
// IPv4 or IPv6 address. Host names are refused: accepting a connection must not wait on a name look-up.
const char* DebuggerPeerError(const std::string& peer);
// The same for a listening address: loopback, 0.0.0.0, :: and the addresses of this machine are taken
// (localAddresses; none given: QNetworkInterface's); blank means loopback.
const char* DebuggerAddrError(const std::string& addr, const std::vector<std::string>* localAddresses = nullptr);
// The distinct server addresses of the directory-to-URL map, in its order.
std::vector<std::string> DebuggerMapAddresses(const TDir2URLCollection& map);

class TDebuggerConnectionsForm : public QDialog {
    Q_OBJECT
public:
    // OK stores the fields into options; a wrong entry gets a box and the dialog stays.
    TDebuggerConnectionsForm(TManualOptions& options, const std::vector<std::string>& mapAddresses,
                             QWidget* parent = nullptr);

    QLineEdit* EditAddr;
    QPlainTextEdit* MemoAllowedPeers;
    QPlainTextEdit* MemoMapPeers;

    void accept() override;

private:
    TManualOptions& options_;
};
