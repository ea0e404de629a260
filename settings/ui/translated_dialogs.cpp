/*
 * Lays out a message box and a one-line input box by hand, in units scaled from the message font.
 * The message box takes its captions ready-made and sizes itself in its constructor from the
 * measured text and buttons; exec then returns the result code of the button pressed. One index
 * ties it together, serving the button mask, the captions, the cached widths and the table of
 * results. Clicks, letter keys and Escape meet in Clicked, which closes the box or, for Help,
 * calls the callback and leaves it open.
 */
#include "translated_dialogs.h"
#include "settings/phrase_lookup.h"
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>

namespace {

// A box stands above the window it was asked from: a window kept above the others (a tool window) must
// not cover its own question, which would take the keys unseen while nothing takes clicks.
void StandAboveAskingWindow(QDialog& box)
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    if (!owner || owner == &box || !owner->isVisible())
        return;
    owner = owner->window();
    if (owner->windowFlags() & Qt::WindowStaysOnTopHint)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // winId forces the native window into being; without it windowHandle could be null before the
    // first show, and no transient parent would be set.
    box.winId();
    if (QWindow* own = box.windowHandle(); own && owner->windowHandle())
        own->setTransientParent(owner->windowHandle());
}

// n * numerator / denominator, rounded half away from zero, as the platform's MulDiv does.
int MulDiv(int n, int numerator, int denominator)
{
    // The product is formed in 64 bits, so it can't overflow. Adding half the denominator before
    // dividing does the rounding: 7 * 6 / 4 is 10.5, computed as (84 + 4) / 8 = 11, and -7 gives
    // -11.
    const long long p = (long long)n * numerator;
    return int((p * 2 + (p >= 0 ? denominator : -denominator)) / (2LL * denominator));
}

QString WithoutMnemonic(const QString& caption)
{
    QString s;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Drops a '&' and keeps the character after it, so "&Yes" gives "Yes" and "&&" gives "&";
        // a '&' at the very end stays.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        s += caption[i];
    }
    return s;
}

QStyle::StandardPixmap IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

QFont MessageFont()
{
    return QApplication::font("QMessageBox");
}

constexpr int kIconSize = 32;

} // namespace

QRect DialogScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

TDialogUnits::TDialogUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    // The average over the 52 letters, cut to whole pixels. A unit is a quarter of it across and
    // an eighth of the font height down: with 6 and 16 pixels, X(50) is 75 and Y(14) is 28.
    averageWidth_ = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    height_ = fm.height();
}

int TDialogUnits::X(int units) const { return MulDiv(units, averageWidth_, 4); }
int TDialogUnits::Y(int units) const { return MulDiv(units, height_, 8); }

const std::array<TMsgDlgButtonKind, 12>& MessageButtonKinds()
{
    // The position in the table is the TMsgDlgBtn value, so the rows must keep the order of that
    // enum. Help carries mrNone, by which Clicked knows not to close the box.
    static const std::array<TMsgDlgButtonKind, 12> kinds{{
        {"Yes", Phrase("&Yes"), mrYes},
        {"No", Phrase("&No"), mrNo},
        {"OK", Phrase("OK"), mrOk},
        {"Cancel", Phrase("&Cancel"), mrCancel},
        {"Abort", Phrase("&Abort"), mrAbort},
        {"Retry", Phrase("&Retry"), mrRetry},
        {"Ignore", Phrase("&Ignore"), mrIgnore},
        {"All", Phrase("&All"), mrAll},
        {"NoToAll", Phrase("No To All"), mrNoToAll},
        {"YesToAll", Phrase("Yes To All"), mrYesToAll},
        {"Help", Phrase("&Help"), mrNone},
        {"Show", Phrase("&Show"), mrShow},
    }};
    return kinds;
}

const char* MessageKindCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return Phrase("Warning");
    case mtError: return Phrase("Error");
    case mtInformation: return Phrase("Information");
    case mtConfirmation: return Phrase("Confirmation");
    default: return "";
    }
}

TMessageForm::TMessageForm(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageTexts& texts,
                           std::array<int, 12>& buttonWidths)
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(texts.Caption);
    setFont(MessageFont());
    const QFontMetrics fm(font());
    const TDialogUnits du(font());
    const int hMargin = du.X(8), vMargin = du.Y(8), hSpacing = du.X(10), vSpacing = du.Y(10);
    const int buttonHeight = du.Y(14), buttonSpacing = du.X(4);

    int buttonWidth = du.X(50), buttonCount = 0;
    for (size_t k = 0; k < MessageButtonKinds().size(); ++k) {
        if (!(buttons & Btn(TMsgDlgBtn(k))))
            continue;
        // Zero means not measured yet. The width goes into the caller's array, so a caller that
        // keeps the array has each button measured once. The widest one then sets the width of all
        // buttons in the box.
        if (buttonWidths[k] == 0)
            buttonWidths[k] = fm.horizontalAdvance(WithoutMnemonic(texts.Buttons[k])) + 8;
        buttonWidth = std::max(buttonWidth, buttonWidths[k]);
        ++buttonCount;
    }

    const int flags = Qt::TextWordWrap | Qt::TextExpandTabs;
    const QRect textRect = fm.boundingRect(QRect(0, 0, DialogScreen().width() / 2, 1 << 20), flags, text);
    const bool hasIcon = type != mtCustom;
    const int iconTextWidth = hasIcon ? kIconSize + hSpacing : 0;
    const int iconTextHeight = hasIcon ? std::max(textRect.height(), kIconSize) : textRect.height();
    // With a letter width of 6 and a font height of 16, an icon, text of 200 by 16 and two buttons
    // of 75, the button group is 2 * 75 + 6 = 156 wide. The client area becomes max(47 + 200, 156)
    // + 24 = 271 wide and 32 + 20 + 28 + 32 = 112 high.
    const int groupWidth = buttonCount * buttonWidth + std::max(0, buttonCount - 1) * buttonSpacing;
    const int clientWidth = std::max(iconTextWidth + textRect.width(), groupWidth) + 2 * hMargin;
    const int clientHeight = iconTextHeight + vSpacing + buttonHeight + 2 * vMargin;
    setFixedSize(clientWidth, clientHeight);

    if (hasIcon) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("Image"));
        icon->setPixmap(style()->standardIcon(IconOf(type)).pixmap(kIconSize, kIconSize));
        icon->setGeometry(hMargin, vMargin, kIconSize, kIconSize);
    }
    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("Message"));
    // Plain text makes markup characters in a message appear as typed, matching the size measured
    // above.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setText(text);
    message->setGeometry(hMargin + iconTextWidth, vMargin, textRect.width(), textRect.height());

    int x = (clientWidth - groupWidth) / 2;
    const int y = iconTextHeight + vMargin + vSpacing;
    for (size_t k = 0; k < MessageButtonKinds().size(); ++k) {
        if (!(buttons & Btn(TMsgDlgBtn(k))))
            continue;
        auto* button = new QPushButton(texts.Buttons[k], this);
        button->setObjectName(QString::fromLatin1(MessageButtonKinds()[k].Name));
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        connect(button, &QPushButton::clicked, this, [this, k] { Clicked(int(k)); });
        x += buttonWidth + buttonSpacing;
    }
    // Finds a button by its object name, null if the box doesn't have it. The first hit in each
    // list wins: a Yes/No box gets Yes as default and No for Escape, a box with only OK gets OK
    // for both.
    auto shown = [&](TMsgDlgBtn b) { return findChild<QPushButton*>(MessageButtonKinds()[b].Name); };
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (!default_)
            default_ = shown(b);
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
        if (!cancel_)
            cancel_ = shown(b);
    if (default_) {
        default_->setDefault(true);
        default_->setFocus();
    }
    StandAboveAskingWindow(*this);
    Place(-1, -1);
}

void TMessageForm::Place(int x, int y)
{
    const QRect screen = DialogScreen();
    move(x >= 0 ? x : screen.x() + (screen.width() - width()) / 2, y >= 0 ? y : screen.y() + (screen.height() - height()) / 2);
}

void TMessageForm::SetDefaultButton(TMsgDlgBtn kind)
{
    auto* button = findChild<QPushButton*>(QString::fromLatin1(MessageButtonKinds()[size_t(kind)].Name));
    // Asking for a button the box doesn't show changes nothing; the constructor's choice stays.
    if (!button)
        return;
    if (default_)
        default_->setDefault(false);
    default_ = button;
    default_->setDefault(true);
    default_->setFocus();
}

void TMessageForm::Clicked(int kind)
{
    const int result = MessageButtonKinds()[size_t(kind)].Result;
    if (result != mrNone) {
        done(result);
        return;
    }
    if (OnHelp)
        OnHelp(HelpFile, HelpContext);
}

static QChar MnemonicOf(const QString& caption)
{
    // "&Yes" gives 'y'. "&&" is stepped over as a pair because it shows a plain '&', and a caption
    // without a mnemonic gives a null character, which no letter or digit equals.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1].toLower();
        ++i;
    }
    return {};
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // A letter or digit presses its button without Alt, and clearing the keypad flag lets the
    // number pad's digits count too. Other keys, such as Enter and Escape, go on to QDialog.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QString text = event->text();
    if ((modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) && text.size() == 1 && text[0].isLetterOrNumber())
        for (QPushButton* button : findChildren<QPushButton*>())
            if (MnemonicOf(button->text()) == text[0].toLower()) {
                button->click();
                return;
            }
    QDialog::keyPressEvent(event);
}

// Escape presses the cancel button; without one it does nothing.
void TMessageForm::reject()
{
    // The click passes through Clicked, so Escape returns that button's result: mrNo in a Yes/No
    // box.
    if (cancel_)
        cancel_->click();
}

// Closing the window is a cancel, whichever buttons it has.
void TMessageForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Ends the box through done, because reject would leave a box without a cancel button open.
    done(mrCancel);
}

TInputQueryForm::TInputQueryForm(const QString& caption, const QString& prompt, const QString& value, const QString& ok,
                                 const QString& cancel)
{
    setObjectName(QStringLiteral("InputQueryForm"));
    setWindowTitle(caption);
    setFont(MessageFont());
    const TDialogUnits du(font());
    const QFontMetrics fm(font());

    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Prompt"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(prompt);
    const QRect promptRect = fm.boundingRect(QRect(0, 0, du.X(164), 1 << 20), Qt::TextWordWrap, prompt);
    label->setGeometry(du.X(8), du.Y(8), promptRect.width(), promptRect.height());

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit"));
    // The limit is set before the text, so a longer initial value is cut to 255 characters as
    // well.
    edit_->setMaxLength(255);
    edit_->setText(value);
    edit_->selectAll();
    // bottom() of a QRect is top + height - 1, hence the + 1 before the gap of 5 pixels. Placing
    // each row from the one above lets a wrapped prompt push the rest down.
    edit_->setGeometry(du.X(8), label->geometry().bottom() + 1 + 5, du.X(164), edit_->sizeHint().height());

    const int buttonTop = edit_->geometry().bottom() + 1 + 15;
    auto* okButton = new QPushButton(ok, this);
    okButton->setObjectName(QStringLiteral("OK"));
    // Two buttons of 50 units with 4 between them span 38 to 142 of the form's 180 units, leaving
    // 38 on either side.
    okButton->setGeometry(du.X(38), buttonTop, du.X(50), du.Y(14));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    auto* cancelButton = new QPushButton(cancel, this);
    cancelButton->setObjectName(QStringLiteral("Cancel"));
    cancelButton->setGeometry(du.X(92), buttonTop, du.X(50), du.Y(14));
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });

    setFixedSize(du.X(180), buttonTop + du.Y(14) + 13);
    edit_->setFocus();
    StandAboveAskingWindow(*this);
    const QRect screen = DialogScreen();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
}
