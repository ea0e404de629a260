// The small dialogs of the documents: go to line, the font list, the date and the localhost comments.
#pragma once
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// Enter closes with OK, Escape with Cancel; the text window sets the range and value and reads the result.
class TGoLineForm : public QDialog {
    Q_OBJECT
public:
    explicit TGoLineForm(QWidget* parent = nullptr);
    QSpinBox* LineNum;
    QPushButton* OkButton;
    QPushButton* CancelBtn;
};

// Up to three font names for a font-list value.
class TFontDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TFontDlgForm(QWidget* parent = nullptr);
    static constexpr int kMaxFonts = 3;

    // Comma-separated names, each trimmed; an empty last part is left out.
    void SetFontList(const std::string& fonts);
    std::string GetFontList() const;
    void btn_plusClick();
    void btn_minusClick();

    QListWidget* ListBox;
    QFontComboBox* CB_Fonts;
    QPushButton* btn_plus;
    QPushButton* btn_minus;
    QPushButton* OkButton;
    QPushButton* CancelBtn;
};

// Picks a date pattern and makes the edit-side include comment that shows the date in it.
class TEsiDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TEsiDateForm(QWidget* parent = nullptr);

    // The moment the samples and the comment show; the tests fix it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    void lb_templatepatternClick();
    void Edit_PatternChange();
    std::string GetEsiText() const;

    QListWidget* lb_templatepattern;
    QLineEdit* Edit_Pattern;
    QLabel* Label_Sample;
    QLabel* Label_Sample15;
    QLabel* Label_sample30;
    QPushButton* OkButton;
    QPushButton* CancelBtn;
};

// The current localhost address of a document and the new one; the buttons beside them open them.
class TEsiLHostForm : public QDialog {
    Q_OBJECT
public:
    explicit TEsiLHostForm(QWidget* parent = nullptr);

    QLabel* Label_URL;
    QComboBox* Cb_Urls;
    QPushButton* btn_urlold;
    QPushButton* btn_urlnew;
    QPushButton* OkButton;
    QPushButton* CancelBtn;
};
