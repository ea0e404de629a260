// The thumbnail list's small progress window: a label, a bar and Cancel, which asks the scan to stop.
#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    QLabel* LabelDo;
    QProgressBar* ProgressBar;
    QPushButton* BtnCancel;
    bool Cancelled() const { return cancelled_; }
    // Called once, on Cancel or Escape.
    std::function<void()> OnCancel;

protected:
    void reject() override;

private:
    bool cancelled_ = false;
};
