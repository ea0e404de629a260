// The GET of a phpinfo() page: http and https only, no proxy, the body capped, the wait bounded.
#pragma once
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

class TPhpInfoRequest : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kUserAgent = "Mozilla/3.0 (compatible) Brindlemark";
    static constexpr const char* kAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

    explicit TPhpInfoRequest(QObject* parent = nullptr);
    ~TPhpInfoRequest() override;

    // How long the page may take to begin (the server silent, or its reply head without end) and how long
    // its body may stall; the request then ends as timed out. Applies to the next Start.
    int TimeoutSeconds = 30;

    // Starts the GET; false, with nothing started, for an address that is not http or https.
    bool Start(const std::string& address);
    // Ends a running request; OnDone is not called for it.
    void Stop();
    bool Running() const { return reply_ != nullptr; }

    // Called once when a started request ends, whatever its end.
    std::function<void()> OnDone;

    // The request's end: no reply at all (status 0, the network error as the reason) or an HTTP error.
    bool Failed() const { return failed_; }
    int Status() const { return status_; }
    const std::string& Reason() const { return reason_; }
    // The body received, at most kMaxPhpInfoPage bytes of it.
    const std::string& Body() const { return body_; }
    // The body went on past kMaxPhpInfoPage; the rest was not read.
    bool Capped() const { return capped_; }
    // The request was ended at TimeoutSeconds (also Failed).
    bool TimedOut() const { return timedOut_; }

private:
    void Receive();
    void Take(const QByteArray& data);
    void Finish();
    void TimeOut();

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    // Runs until the first bytes of the body: the head of a reply may otherwise go on for ever.
    QTimer deadline_;
    bool failed_ = false;
    bool capped_ = false;
    bool timedOut_ = false;
    int status_ = 0;
    std::string reason_;
    std::string body_;
};
