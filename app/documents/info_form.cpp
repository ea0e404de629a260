/*
 * Builds the about box in code and handles its mouse and keyboard input. The picture and the
 * homepage label are plain labels without click signals, so the form installs itself as their
 * event filter and acts on the mouse release. The link's colour follows the pointer: a move over
 * the label sets the highlight, and a move that reaches the form itself restores the normal text
 * colour.
 */
#include "info_form.h"
#include "splash_form.h"
#include "platform/codepage.h"
#include "platform/gui/url_opener.h"
#include "settings/ui/phrase_translator.h"
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {

QLabel* Caption(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle("Information");
    setMouseTracking(true);
    ImageInfo = new QLabel(this);
    ImageInfo->setObjectName(QStringLiteral("ImageInfo"));
    ImageInfo->setPixmap(ProgramPicture(96, 96, 48, QStringLiteral("B4")));
    ImageInfo->installEventFilter(this);
    LabelProgram = new QLabel(QStringLiteral("Brindlemark 4"), this);
    // An application that has set no version shows the fallback text instead of an empty label.
    LabelVersion = new QLabel(QCoreApplication::applicationVersion().isEmpty()
                                  ? QStringLiteral("4.0")
                                  : QCoreApplication::applicationVersion(),
                              this);
    LabelLegal = new QLabel(QStringLiteral("Free software; no warranty."), this);
    Label8 = new QLabel(QString::fromLatin1(kHomepage), this);
    Label8->setCursor(Qt::PointingHandCursor);
    Label8->setMouseTracking(true);
    Label8->installEventFilter(this);
    QLabel* captions[] = {Caption(this, "Label1"), Caption(this, "Label2"), Caption(this, "Label3"),
                          Caption(this, "Label4")};
    captions[0]->setText("Program:");
    captions[1]->setText("Version:");
    captions[2]->setText("Homepage:");
    captions[3]->setText("Copyright:");
    auto* grid = new QGridLayout(this);
    grid->addWidget(ImageInfo, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(captions[0], 0, 1);
    grid->addWidget(LabelProgram, 0, 2);
    grid->addWidget(captions[1], 1, 1);
    grid->addWidget(LabelVersion, 1, 2);
    grid->addWidget(captions[2], 2, 1);
    grid->addWidget(Label8, 2, 2);
    grid->addWidget(captions[3], 3, 1);
    grid->addWidget(LabelLegal, 3, 2);
    // Without tracking, Qt reports moves only while a button is held. The other labels need it
    // too, since the moves they ignore travel up to the form and reset the link; the form itself
    // is not among its children and was set above.
    for (QWidget* w : findChildren<QWidget*>())
        w->setMouseTracking(true);
    SetLinkColour(palette().color(QPalette::WindowText));
    // Comes last, when the title and all child labels exist to be translated.
    Phrases().TranslateForm(this);
}

void TInfoForm::SetLinkColour(const QColor& colour)
{
    QPalette p = Label8->palette();
    p.setColor(QPalette::WindowText, colour);
    Label8->setPalette(p);
}

bool TInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ImageInfo) {
            accept();
            return true;
        }
        if (watched == Label8) {
            // The label's text is itself the address opened, so it must remain a complete URL.
            OpenUrl(QStringToBytes(Label8->text()));
            return true;
        }
    }
    // A move over the link stops here, or it would reach the box and take the colour back.
    if (watched == Label8 && event->type() == QEvent::MouseMove) {
        SetLinkColour(QColor(0, 0, 0x80));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TInfoForm::mouseMoveEvent(QMouseEvent* event)
{
    SetLinkColour(palette().color(QPalette::WindowText));
    QDialog::mouseMoveEvent(event);
}

void TInfoForm::keyPressEvent(QKeyEvent* event)
{
    // The form has no push button for QDialog to press on Enter, so the key closes it here; other
    // keys, such as Escape, keep their usual handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
