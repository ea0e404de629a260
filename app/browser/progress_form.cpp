/*
 * Builds a small window that stays on top and reports a wish to stop through OnCancel. The button,
 * Escape and closing the window all lead to reject, which then hides the dialog; the owner sets
 * the bar and deletes the form.
 */
#include "progress_form.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("ProgressForm");
    setWindowTitle("Info");
    auto* layout = new QVBoxLayout(this);
    LabelDo = new QLabel("Scanning...", this);
    LabelDo->setObjectName("LabelDo");
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    BtnCancel = new QPushButton("&Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setDefault(true);
    layout->addWidget(LabelDo);
    layout->addWidget(ProgressBar);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BtnCancel);
    layout->addLayout(row);
    connect(BtnCancel, &QPushButton::clicked, this, &TProgressForm::reject);
}

void TProgressForm::reject()
{
    // The flag is set before the callback, so a reject from inside OnCancel does not call it
    // again.
    if (!cancelled_) {
        cancelled_ = true;
        if (OnCancel)
            OnCancel();
    }
    QDialog::reject();
}
