/*
 * Hands tag texts and the helper path to the help model and shows the model's caption. When the
 * model reports a new tag or a reload, Changed updates the caption first and then calls OnChange,
 * so the owner can fetch the page. Setting the helper file alone does not call Changed.
 */
#include "html_helper.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/folders.h"
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

THTMLHelper::THTMLHelper(QWidget* parent) : QWidget(parent)
{
    setObjectName("HTMLHelper");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(this);
    caption_->setObjectName("CaptionPanel");
    caption_->setFixedHeight(18);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setAutoFillBackground(true);
    caption_->setBackgroundRole(QPalette::Highlight);
    caption_->setForegroundRole(QPalette::HighlightedText);
    layout->addWidget(caption_);
    layout->addStretch(1);
    model_.ExePath = HelpExePath(ProgramDataDir(QStringToBytes(QCoreApplication::applicationDirPath())));
}

void THTMLHelper::SetHelperFile(const std::string& path)
{
    try {
        model_.SetHelperFile(path);
    } catch (const EXMLDataError& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
}

void THTMLHelper::ReloadHelperFile()
{
    // Stays true when the reload throws, since the assignment is then skipped: a damaged file
    // leaves no entries, so the caption and the owner must still be updated.
    bool reloaded = true;
    try {
        reloaded = model_.ReloadHelperFile();
    } catch (const EXMLDataError& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
    if (reloaded)
        Changed();
}

void THTMLHelper::SetHTMLTag(const std::string& tagText)
{
    if (model_.SetHTMLTag(tagText))
        Changed();
}

void THTMLHelper::Changed()
{
    caption_->setText(BytesToQString(model_.Caption()));
    if (OnChange)
        OnChange(*this);
}
