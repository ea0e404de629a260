/*
 * Checks and edits the addresses the debugger listens on and accepts connections from. The dialog
 * shows the stored listening address and peers beside a read-only list of map addresses handed in
 * by its caller. On OK the fields are trimmed and run through the free check functions, and the
 * options change only when every entry passes. Those functions return a message format, or null
 * for an acceptable address, so the caller fills in the address itself. Saving the options and
 * passing them to the listener is left to whoever opened the dialog.
 */
#include "debugger_connections.h"
#include "app/main/main_actions.h"
#include "assist/dir2url/dir2url_collection.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <arpa/inet.h>

namespace {

// Strict literals: inet_pton takes neither "1.2.3" nor names nor zone suffixes.
bool IsAddressLiteral(const std::string& text)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two results. Only the return value
    // matters; the parsed bytes are dropped.
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Blank lines are skipped and a repeated entry is kept once, at its first place: "::1", "" and "
// ::1 " give the single entry "::1".
std::vector<std::string> Lines(const QPlainTextEdit& memo)
{
    std::vector<std::string> lines;
    for (const QString& line : memo.toPlainText().split(QLatin1Char('\n'))) {
        const std::string text = Trim(QStringToBytes(line));
        if (!text.empty() && std::find(lines.begin(), lines.end(), text) == lines.end())
            lines.push_back(text);
    }
    return lines;
}

QString Joined(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << BytesToQString(line);
    return list.join(QLatin1Char('\n'));
}

} // namespace

constexpr const char* kNotAnAddress = Phrase("\"%s\" is not an IPv4 or IPv6 address.");

const char* DebuggerPeerError(const std::string& peer) { return IsAddressLiteral(peer) ? nullptr : kNotAnAddress; }

const char* DebuggerAddrError(const std::string& addr, const std::vector<std::string>* localAddresses)
{
    if (addr.empty())
        return nullptr;
    if (!IsAddressLiteral(addr))
        return kNotAnAddress;
    // Compared as parsed addresses, not as text, so another spelling of the same address, such as
    // "0:0:0:0:0:0:0:1" for "::1", still matches.
    const QHostAddress wanted(QString::fromStdString(addr));
    if (wanted.isLoopback() || wanted == QHostAddress(QHostAddress::AnyIPv4) ||
        wanted == QHostAddress(QHostAddress::AnyIPv6))
        return nullptr;
    // Declared outside the branch because localAddresses is pointed at it and read by the loop
    // further down.
    std::vector<std::string> own;
    if (!localAddresses) {
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            // Link-local IPv6 addresses are reported with a zone such as "%eth0". IsAddressLiteral
            // refuses a typed zone, so it is removed here or these addresses could never match.
            QHostAddress plain(a);
            plain.setScopeId(QString());
            own.push_back(plain.toString().toStdString());
        }
        localAddresses = &own;
    }
    for (const std::string& local : *localAddresses)
        if (QHostAddress(QString::fromStdString(local)) == wanted)
            return nullptr;
    return Phrase("\"%s\" is not an address of this machine.");
}

std::vector<std::string> DebuggerMapAddresses(const TDir2URLCollection& map)
{
    std::vector<std::string> addresses;
    for (int i = 0; i < map.Count(); ++i) {
        const std::string ip = Trim(map.Items(i).IP);
        if (!ip.empty() && std::find(addresses.begin(), addresses.end(), ip) == addresses.end())
            addresses.push_back(ip);
    }
    return addresses;
}

TDebuggerConnectionsForm::TDebuggerConnectionsForm(TManualOptions& options,
                                                   const std::vector<std::string>& mapAddresses, QWidget* parent)
    : QDialog(parent), options_(options)
{
    setObjectName(QStringLiteral("DebuggerConnectionsForm"));
    setWindowTitle(Tr(Phrase("Debugger connections")));
    EditAddr = new QLineEdit(BytesToQString(options.Addr), this);
    EditAddr->setObjectName(QStringLiteral("EditAddr"));
    MemoAllowedPeers = new QPlainTextEdit(Joined(options.AllowedPeers), this);
    MemoAllowedPeers->setObjectName(QStringLiteral("MemoAllowedPeers"));
    MemoAllowedPeers->setTabChangesFocus(true);
    MemoMapPeers = new QPlainTextEdit(Joined(mapAddresses), this);
    MemoMapPeers->setObjectName(QStringLiteral("MemoMapPeers"));
    MemoMapPeers->setReadOnly(true);
    MemoMapPeers->setTabChangesFocus(true);

    auto* form = new QFormLayout;
    const auto row = [&](const char* caption, QWidget* field) {
        auto* label = new QLabel(Tr(caption), this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(Phrase("&Listening address:"), EditAddr);
    row(Phrase("&Accepted peers (one a line):"), MemoAllowedPeers);
    row(Phrase("Peers of the &directory map:"), MemoMapPeers);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr(Phrase("OK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr(Phrase("Cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TDebuggerConnectionsForm::accept()
{
    const std::string addr = Trim(QStringToBytes(EditAddr->text()));
    const std::vector<std::string> peers = Lines(*MemoAllowedPeers);
    // The listening address is checked first, so it is the presumed culprit. The loop stops at the
    // first peer that fails, and that peer then replaces it in the message.
    std::string wrong = addr;
    const char* error = DebuggerAddrError(addr);
    for (size_t i = 0; !error && i < peers.size(); ++i)
        if ((error = DebuggerPeerError(peers[i])))
            wrong = peers[i];
    if (error) {
        Dialogs().MessageDlgFmt(error, {wrong}, mtError, Btn(mbOK), 0);
        (wrong == addr && DebuggerAddrError(addr) ? static_cast<QWidget*>(EditAddr) : MemoAllowedPeers)->setFocus();
        return;
    }
    // Reached only when all entries passed, so a refused dialog leaves both options as they were.
    // A blank address is stored as an explicit loopback address.
    options_.Addr = addr.empty() ? "127.0.0.1" : addr;
    options_.AllowedPeers = peers;
    QDialog::accept();
}
