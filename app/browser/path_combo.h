// The path combo above the file list: the shown folder and the folders above it; choosing one of them,
// or typing a folder and pressing Enter, asks for that folder.
#pragma once
#include <QComboBox>

class TPathCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TPathCombo(QWidget* parent = nullptr);

    // Lists folder and its parents up to "/", the folder shown; "" empties the combo.
    void SetPath(const QString& folder);
    QString Path() const { return path_; }

signals:
    // An existing folder, clean and absolute.
    void FolderChosen(const QString& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Choose(const QString& text);

    QString path_;
};
