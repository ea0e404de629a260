/*
 * Fetches one page at a time, driven by signals from the network reply. Start issues the GET,
 * Receive gathers the body as it arrives, and Finish settles status, reason and flags before
 * OnDone runs. reply_ doubles as the running flag: Stop and Finish clear it first, so a late
 * signal finds nothing to do.
 */
#include "phpinfo_request.h"
#include "phpinfo_page.h"
#include "platform/codepage.h"
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>

TPhpInfoRequest::TPhpInfoRequest(QObject* parent) : QObject(parent)
{
    manager_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &TPhpInfoRequest::TimeOut);
}

TPhpInfoRequest::~TPhpInfoRequest() { Stop(); }

bool TPhpInfoRequest::Start(const std::string& address)
{
    Stop();
    const QUrl url = QUrl::fromUserInput(BytesToQString(address));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    failed_ = capped_ = timedOut_ = false;
    status_ = 0;
    reason_.clear();
    body_.clear();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    request.setRawHeader("Accept", kAccept);
    // Zero or less becomes one second, since a transfer timeout of 0 would switch Qt's timer off.
    const int timeoutMs = std::max(1, TimeoutSeconds) * 1000;
    // Data restarts this timeout but not deadline_, so a head that trickles in still ends.
    request.setTransferTimeout(timeoutMs);
    reply_ = manager_.get(request);
    deadline_.start(timeoutMs);
    connect(reply_, &QNetworkReply::readyRead, this, &TPhpInfoRequest::Receive);
    connect(reply_, &QNetworkReply::finished, this, &TPhpInfoRequest::Finish);
    return true;
}

void TPhpInfoRequest::Stop()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    // Cleared and disconnected before abort, which emits finished at once and would otherwise
    // reach Finish and OnDone.
    reply_ = nullptr;
    deadline_.stop();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void TPhpInfoRequest::Take(const QByteArray& data)
{
    // body_ never outgrows the cap, so this cannot wrap. With 100 bytes of room, a chunk of 150
    // adds 100 and sets capped_; one of exactly 100 does not.
    const size_t room = kMaxPhpInfoPage - body_.size();
    body_.append(data.constData(), std::min(room, size_t(data.size())));
    capped_ = capped_ || size_t(data.size()) > room;
}

void TPhpInfoRequest::Receive()
{
    if (!reply_ || capped_)
        return;
    deadline_.stop();
    Take(reply_->readAll());
    // The rest of an oversized body is not fetched; aborting ends the reply through Finish.
    if (capped_)
        reply_->abort();
}

void TPhpInfoRequest::Finish()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    reply_ = nullptr;
    deadline_.stop();
    if (!capped_)
        Take(reply->readAll());
    status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Only the two timeouts cancel a reply that is not capped: Stop never comes here.
    timedOut_ = timedOut_ || (!capped_ && reply->error() == QNetworkReply::OperationCanceledError);
    failed_ = timedOut_ || (!capped_ && (reply->error() != QNetworkReply::NoError || status_ >= 400));
    // A 404 gives the server's phrase, a refused connection Qt's error text.
    reason_ = QStringToBytes(status_ >= 400 || !failed_ ? phrase : reply->errorString());
    reply->deleteLater();
    // Comes last, so the callback sees settled results and may call Start again.
    if (OnDone)
        OnDone();
}

void TPhpInfoRequest::TimeOut()
{
    if (!reply_)
        return;
    timedOut_ = true;
    // Ends the reply through Finish.
    reply_->abort();
}
