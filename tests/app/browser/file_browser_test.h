// What the file browser's tests receive in place of the desktop.
#pragma once
#include <QObject>
#include <QUrl>
#include <vector>

namespace browsertest {

// Receives the file URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls.push_back(url); }
};

} // namespace browsertest
