// The about box: the program's name, version, homepage and legal notice; a click on the picture or Enter
// closes it, a click on the homepage opens it in the browser.
#pragma once
#include <QDialog>

class QLabel;

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget* parent = nullptr);

    QLabel* ImageInfo;
    QLabel* LabelProgram;
    QLabel* LabelVersion;
    QLabel* LabelLegal;
    QLabel* Label8;

    static constexpr const char* kHomepage = "https://brindlemark.example.org/";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetLinkColour(const QColor& colour);
};
