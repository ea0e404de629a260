// The splash window shown while the main window starts, with its status line and close timer.
#pragma once
#include <QWidget>
#include <string>

class QLabel;
class QTimer;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);
    ~TSplashForm() override;

    // Creates the one splash (when there is none), shows and repaints it.
    static void ShowSplash();
    // Without a splash (never shown, or closed) these do nothing.
    static void SetStatus(const std::string& text);
    static void StartCloseTimer();

    QLabel* Image1;
    QLabel* LabelSplash;
    // 250 ms, started by StartCloseTimer; its tick is the main window's.
    QTimer* Timer;

protected:
    // Every box shown while the splash stands (a box of the start) is kept above it: a box under a
    // window that stays on top could not be reached, and the start would wait on it for ever.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The program's name on its plain ground, the picture of the splash and the about box.
QPixmap ProgramPicture(int width, int height, int pixelSize, const QString& text);

// The splash while it is shown, else nullptr.
TSplashForm* SplashForm();
