/*
 * Shows the progress of a run and turns each way of dismissing the window into one cancel step.
 * The button, Esc and reject all lead to btn_cancelClick, which sets a flag, calls the owner and
 * hides the window. The file's full path is kept apart from the label, which gets a shortened copy
 * made anew by ShowFile.
 */
#include "sr_progress_form.h"
#include "platform/codepage.h"
#include "settings/ui/phrase_translator.h"
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TSRProgressForm::TSRProgressForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("SRProgressForm");
    setWindowTitle("Progress");
    auto* layout = new QVBoxLayout(this);
    Label_progress = new QLabel(this);
    Label_progress->setObjectName("Label_progress");
    Animate = new QProgressBar(this);
    Animate->setObjectName("Animate");
    Animate->setRange(0, 0); // a busy bar: it moves while the window is shown
    Animate->setTextVisible(false);
    PanelFile = new QLabel(this);
    PanelFile->setObjectName("PanelFile");
    // A path is shown literally, even if it contains characters that look like markup.
    PanelFile->setTextFormat(Qt::PlainText);
    PanelFile->setFrameShape(QFrame::StyledPanel);
    PanelFile->setMinimumWidth(300);
    btn_cancel = new QPushButton(this);
    btn_cancel->setObjectName("btn_cancel");
    btn_cancel->setText("&Cancel");
    btn_cancel->setDefault(true);
    layout->addWidget(Label_progress);
    layout->addWidget(Animate);
    layout->addWidget(PanelFile);
    layout->addWidget(btn_cancel, 0, Qt::AlignHCenter);
    connect(btn_cancel, &QPushButton::clicked, this, &TSRProgressForm::btn_cancelClick);
    Phrases().TranslateForm(this);
}

void TSRProgressForm::SetFile(const std::string& fileName)
{
    // Repeated reports of the same file cost no new text layout.
    if (fileName == file_)
        return;
    file_ = fileName;
    ShowFile();
}

void TSRProgressForm::ShowFile()
{
    const QString name = BytesToQString(file_);
    // Shortened from the full path, not from the label's text, so a wider window brings characters
    // back.
    PanelFile->setText(PanelFile->fontMetrics().elidedText(name, Qt::ElideMiddle, PanelFile->contentsRect().width()));
    PanelFile->setToolTip(name);
}

void TSRProgressForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ShowFile();
}

void TSRProgressForm::btn_cancelClick()
{
    // Set before OnCancel, so the handler already sees it. Nothing in this class clears it again.
    Cancelled = true;
    if (OnCancel)
        OnCancel();
    hide();
}

void TSRProgressForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        btn_cancelClick();
        // QDialog answers Esc with reject, so passing the key on would run the cancel step twice.
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog also calls this when the window is closed, which therefore cancels too. The base version
// is not called, so no rejected signal is sent.
void TSRProgressForm::reject() { btn_cancelClick(); }
