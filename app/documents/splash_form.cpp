/*
 * Keeps one splash window in gSplash, made by ShowSplash on demand and cleared by its destructor,
 * so that later status and timer calls find null and do nothing. While it lives, an event filter
 * on the application lifts the start's dialogs above it.
 */
#include "splash_form.h"
#include "platform/codepage.h"
#include "settings/ui/phrase_translator.h"
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

TSplashForm* gSplash = nullptr;

} // namespace

TSplashForm* SplashForm() { return gSplash; }

QPixmap ProgramPicture(int width, int height, int pixelSize, const QString& text)
{
    QPixmap picture(width, height);
    picture.fill(QColor(0x2B, 0x4C, 0x6F));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    // Closing deletes the form, and the destructor then clears gSplash.
    setAttribute(Qt::WA_DeleteOnClose);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ProgramPicture(360, 160, 34, QStringLiteral("Brindlemark 4")));
    LabelSplash = new QLabel(this);
    LabelSplash->setObjectName(QStringLiteral("LabelSplash"));
    LabelSplash->setText("...");
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(250);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(Image1);
    layout->addWidget(LabelSplash);
    Phrases().TranslateForm(this);
    qApp->installEventFilter(this);
}

TSplashForm::~TSplashForm()
{
    qApp->removeEventFilter(this);
    // The constructor is public, so another instance may be going while gSplash still points to
    // the shown one.
    if (gSplash == this)
        gSplash = nullptr;
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event)
{
    // Sent before the box's window is mapped: the window manager learns both at once.
    if (event->type() != QEvent::Show || watched == this || !watched->isWidgetType() || !isVisible())
        return false;
    auto* box = static_cast<QWidget*>(watched);
    QWindow* window = box->windowHandle();
    // Child widgets pass by, and so do windows that are neither dialogs nor modal, such as popups.
    if (!box->isWindow() || !window || (box->windowType() != Qt::Dialog && !box->isModal()))
        return false;
    window->setTransientParent(windowHandle());
    // Set on the QWindow, because changing the flags of the widget would hide it.
    window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    // False lets the event go on to the box, which still has to show itself.
    return false;
}

void TSplashForm::ShowSplash()
{
    if (!gSplash)
        gSplash = new TSplashForm;
    gSplash->show();
    // repaint draws at once, without waiting for the event loop.
    gSplash->repaint();
}

void TSplashForm::SetStatus(const std::string& text)
{
    if (!gSplash)
        return;
    gSplash->LabelSplash->setText(BytesToQString(text));
    gSplash->repaint();
}

void TSplashForm::StartCloseTimer()
{
    // The timer is not single-shot: it ticks every 250 ms until stopped or deleted with the form.
    if (gSplash)
        gSplash->Timer->start();
}
