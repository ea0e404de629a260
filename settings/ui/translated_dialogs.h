// The translator's message box and input box, laid out in dialog units of the message font.
#pragma once
#include "platform/dialog_service.h"
#include <QDialog>
#include <array>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// A horizontal unit is a quarter of the average width of the letters A-Z and a-z, a vertical unit an eighth
// of the font's height.
class TDialogUnits {
public:
    explicit TDialogUnits(const QFont& font);
    int X(int units) const;
    int Y(int units) const;

private:
    int averageWidth_;
    int height_;
};

struct TMsgDlgButtonKind {
    const char* Name;
    const char* Caption;
    int Result; // 0: the button does not close the dialog
};
// The twelve kinds, in the order the buttons appear.
const std::array<TMsgDlgButtonKind, 12>& MessageButtonKinds();
// The caption of a message kind other than custom.
const char* MessageKindCaption(TMsgDlgType type);

// The texts a message box shows besides its message, already translated.
struct TMessageTexts {
    QString Caption;
    std::array<QString, 12> Buttons;
};

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    // buttonWidths holds each kind's caption width once measured (0 before), so it is measured once.
    TMessageForm(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageTexts& texts,
                 std::array<int, 12>& buttonWidths);

    int HelpContext = 0;
    std::string HelpFile;
    std::function<void(const std::string& helpFile, int helpContext)> OnHelp;

    // OK, else Yes, else Retry; and Cancel, else No, else OK (nullptr when none is shown).
    QPushButton* DefaultButton() const { return default_; }
    QPushButton* CancelButton() const { return cancel_; }
    // Left and top edge where not negative, else centred on the screen in that direction.
    void Place(int x, int y);
    // The button of that kind becomes the one Return presses and takes the focus, when the box shows it.
    void SetDefaultButton(TMsgDlgBtn kind);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    // A letter alone, as with Alt, presses the button whose mnemonic it is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Clicked(int kind);

    QPushButton* default_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class TInputQueryForm : public QDialog {
    Q_OBJECT
public:
    TInputQueryForm(const QString& caption, const QString& prompt, const QString& value, const QString& ok,
                    const QString& cancel);
    QLineEdit* Edit() const { return edit_; }

protected:
    // Escape and closing the window are the Cancel button.
    void reject() override { done(mrCancel); }

private:
    QLineEdit* edit_;
};

// The screen's rectangle that dialogs centre on.
QRect DialogScreen();
