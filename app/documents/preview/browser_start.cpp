/*
 * Tells whether a browser may start in this process and fills the slot with a label when it may
 * not. BrowserStartProblem gives the reason as text, and MakeRefusedBrowser wraps such a text in a
 * full TBrowserView. The preview page can then treat that slot like a real browser.
 */
#include "browser_start.h"
#include "platform/codepage.h"
#include "settings/phrase_lookup.h"
#include <QByteArray>
#include <QLabel>
#include <unistd.h>

namespace {

class TRefusedBrowser : public TBrowserView {
public:
    TRefusedBrowser(const std::string& why, QWidget* parent) : why_(why), label_(parent)
    {
        label_.setObjectName(QStringLiteral("RefusedBrowser"));
        label_.setText(BytesToQString(why));
        label_.setWordWrap(true);
        label_.setAlignment(Qt::AlignCenter);
        label_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QWidget* Widget() override { return &label_; }
    void Navigate(const std::string&, const TLocalReach&) override
    {
        if (OnStatusTextChange)
            OnStatusTextChange(why_);
    }
    void GoBack() override {}
    void GoForward() override {}
    void Refresh() override {}
    void Stop() override {}
    bool Busy() const override { return false; }

private:
    std::string why_;
    // A member with a Qt parent: this object must go before that parent, which would otherwise
    // delete the label too.
    QLabel label_;
};

bool SandboxSwitchedOff()
{
    // Being set is enough, whatever the value; the flag below must be a whole word between spaces.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    for (const QByteArray& flag : qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' '))
        if (flag == "--no-sandbox")
            return true;
    return false;
}

} // namespace

std::string BrowserStartProblem()
{
    if (::geteuid() != 0 || SandboxSwitchedOff())
        return {};
    return Translator().Translate(
        "No preview: the browser's sandbox cannot run as root; to preview without it, set QTWEBENGINE_DISABLE_SANDBOX to 1 and start the program again.");
}

std::unique_ptr<TBrowserView> MakeRefusedBrowser(const std::string& why, QWidget* parent)
{
    return std::make_unique<TRefusedBrowser>(why, parent);
}
