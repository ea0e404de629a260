#include "url_opener.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

TUrlReceiver& Receiver()
{
    static TUrlReceiver receiver;
    return receiver;
}

} // namespace

bool OpenUrl(const std::string& address)
{
    const QUrl url(BytesToQString(Trim(address)), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return false;
    if (const TUrlReceiver& receiver = Receiver())
        return receiver(url);
    return QDesktopServices::openUrl(url);
}

bool OpenFolder(const std::string& folder)
{
    const QString path = BytesToQString(folder);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (const TUrlReceiver& receiver = Receiver())
        return receiver(url);
    return QDesktopServices::openUrl(url);
}

TUrlReceiver SetUrlReceiver(TUrlReceiver receiver)
{
    TUrlReceiver previous = std::move(Receiver());
    Receiver() = std::move(receiver);
    return previous;
}
