#include "splash_form.h"
#include "platform/codepage.h"
#include "settings/ui/phrase_translator.h"
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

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
}

TSplashForm::~TSplashForm()
{
    if (gSplash == this)
        gSplash = nullptr;
}

void TSplashForm::ShowSplash()
{
    if (!gSplash)
        gSplash = new TSplashForm;
    gSplash->show();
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
    if (gSplash)
        gSplash->Timer->start();
}
