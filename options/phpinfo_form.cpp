/*
 * Runs the dialog that fetches a phpinfo() page and turns its body into a TPhpInfo. Go starts
 * request_; when that ends, its OnDone callback leads to RequestDone, which shows what went wrong,
 * parses the body and closes the dialog if something was found. SetBusy follows each start, stop
 * and end of the request, so that buttons and wait cursor agree with it. ShowPhpInfoForm wraps one
 * run: it fills the address box, runs the dialog and copies the address list and the result out.
 */
#include "phpinfo_form.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/comma_text.h"
#include "settings/ui/phrase_translator.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QPushButton* FormButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    // Push buttons in a QDialog are auto-default at first, and a focused one would then take Enter
    // away from btn_go.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TphpinfoForm::TphpinfoForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("phpinfoForm"));
    setWindowTitle("phpinfo()");
    Label_URL = new QLabel(this);
    Label_URL->setObjectName(QStringLiteral("Label_URL"));
    Label_URL->setText("&URL");
    cb_url = new QComboBox(this);
    cb_url->setObjectName(QStringLiteral("cb_url"));
    cb_url->setEditable(true);
    // Enter in the box must not add the typed text: an address joins the list after its page was
    // read with success.
    cb_url->setInsertPolicy(QComboBox::NoInsert);
    cb_url->setMinimumContentsLength(40);
    Label_URL->setBuddy(cb_url);
    btn_go = FormButton(this, "btn_go", "&Go");
    btn_go->setDefault(true);
    btn_stop = FormButton(this, "btn_stop", "&Stop");
    btn_stop->setEnabled(false);
    btn_close = FormButton(this, "btn_close", "&Close");
    connect(btn_go, &QPushButton::clicked, this, &TphpinfoForm::btn_goClick);
    connect(btn_stop, &QPushButton::clicked, this, &TphpinfoForm::btn_stopClick);
    connect(btn_close, &QPushButton::clicked, this, &TphpinfoForm::btn_closeClick);
    request_.OnDone = [this] { RequestDone(); };

    auto* address = new QHBoxLayout;
    address->addWidget(Label_URL);
    address->addWidget(cb_url, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {btn_go, btn_stop, btn_close})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(address);
    layout->addLayout(buttons);
    Phrases().TranslateForm(this);
}

TphpinfoForm::~TphpinfoForm()
{
    // The wait cursor belongs to the whole application, so it has to be taken back here if the
    // dialog goes while a request runs.
    request_.Stop();
    SetBusy(false);
}

void TphpinfoForm::SetInfoUrls(const std::string& commaText)
{
    // Items whose remembered form is empty are dropped, and of equal ones the first stays: forms
    // A, B, A leave A, B.
    std::vector<std::string> urls;
    for (const std::string& item : ParseCommaText(commaText))
        if (const std::string url = RememberedInfoUrl(item);
            !url.empty() && std::find(urls.begin(), urls.end(), url) == urls.end())
            urls.push_back(url);
    cb_url->clear();
    for (const std::string& url : urls)
        cb_url->addItem(BytesToQString(url));
}

std::vector<std::string> TphpinfoForm::Urls() const
{
    std::vector<std::string> urls;
    for (int i = 0; i < cb_url->count(); ++i)
        urls.push_back(QStringToBytes(cb_url->itemText(i)));
    return urls;
}

std::string TphpinfoForm::InfoUrls() const { return MakeCommaText(Urls()); }

void TphpinfoForm::SetBusy(bool busy)
{
    btn_stop->setEnabled(busy);
    btn_go->setEnabled(!busy);
    btn_close->setEnabled(!busy);
    // Qt stacks override cursors. The flag pairs each set with one restore, so a repeated
    // SetBusy(false) cannot take off a cursor set elsewhere.
    if (busy != cursorSet_) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
        cursorSet_ = busy;
    }
}

void TphpinfoForm::btn_goClick()
{
    if (Busy())
        return;
    // Kept apart from the box, which can still be edited while the request runs; RequestDone
    // remembers this address.
    address_ = QStringToBytes(cb_url->currentText().trimmed());
    if (!request_.Start(address_)) {
        Dialogs().MessageDlg("Only http and https addresses can be read.", mtError, Btn(mbOK), 0);
        return;
    }
    SetBusy(true);
}

void TphpinfoForm::btn_stopClick()
{
    request_.Stop();
    SetBusy(false);
}

void TphpinfoForm::btn_closeClick()
{
    if (!Busy())
        done(mrCancel);
}

// Escape arrives here, and the override keeps it from ending the dialog during a request.
void TphpinfoForm::reject()
{
    if (!Busy())
        done(mrCancel);
}

void TphpinfoForm::closeEvent(QCloseEvent* event)
{
    if (Busy())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TphpinfoForm::RequestDone()
{
    // Comes first so that the messages below appear without the wait cursor.
    SetBusy(false);
    if (request_.TimedOut())
        Dialogs().MessageDlgFmt("The server did not send the page within %d seconds: the request was stopped.",
                                {request_.TimeoutSeconds}, mtError, Btn(mbOK), 0);
    else if (request_.Failed())
        Dialogs().MessageDlgFmt("Failed: %d %s", {request_.Status(), request_.Reason()}, mtError, Btn(mbOK), 0);
    if (request_.Capped())
        Dialogs().MessageDlgFmt("The page is larger than %d MB: only its first %d MB were read.",
                                {int(kMaxPhpInfoPage >> 20), int(kMaxPhpInfoPage >> 20)}, mtWarning, Btn(mbOK), 0);
    result_ = ReadPhpInfoPage(request_.Body());
    if (result_.LimitHit)
        Dialogs().MessageDlg("The page could not be read: its expressions took too many steps.", mtError, Btn(mbOK), 0);
    // Without a result the dialog stays open, its list unchanged, for another try.
    if (!result_.Found)
        return;
    std::vector<std::string> urls = Urls();
    RememberInfoUrl(urls, address_);
    // Refilling the box replaces its edit text, so the text is saved and put back.
    const QString typed = cb_url->currentText();
    cb_url->clear();
    for (const std::string& url : urls)
        cb_url->addItem(BytesToQString(url));
    cb_url->setEditText(typed);
    done(mrYes);
}

bool ShowPhpInfoForm(QWidget* parent, std::string& infoUrls, TPhpInfo& result)
{
    TphpinfoForm form(parent);
    form.SetInfoUrls(infoUrls);
    const bool found = form.exec() == mrYes;
    infoUrls = form.InfoUrls();
    if (found)
        result = form.Result();
    return found;
}
