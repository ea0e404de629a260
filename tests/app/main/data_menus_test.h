// Catches the addresses handed to the desktop.
#pragma once
#include <QObject>
#include <QStringList>
#include <QUrl>

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList Urls;
public slots:
    void Catch(const QUrl& url) { Urls.append(url.toString()); }
};
