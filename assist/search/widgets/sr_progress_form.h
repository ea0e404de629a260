// The small stay-on-top window of a search run: what it does, the file it is at, and Cancel.
#pragma once
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

class TSRProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TSRProgressForm(QWidget* parent = nullptr);

    // The path panel: the file being searched, shortened in its middle when too long.
    void SetFile(const std::string& fileName);
    // Cancel and Esc: Cancelled is set, OnCancel runs and the window hides.
    void btn_cancelClick();

    bool Cancelled = false;
    std::function<void()> OnCancel;

    QLabel* Label_progress;
    QProgressBar* Animate; // runs while shown
    QLabel* PanelFile;
    QPushButton* btn_cancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void ShowFile();
    std::string file_;
};
