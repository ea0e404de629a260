// The path combo above the file list: the shown folder and the folders above it; choosing one of them,
// or typing a folder and pressing Enter, asks for that folder. The items keep the folders' bytes.
#pragma once
#include <QComboBox>
#include <string>

class TPathCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TPathCombo(QWidget* parent = nullptr);

    // Lists folder (bytes) and its parents up to "/", the folder shown; "" empties the combo.
    void SetPath(const std::string& folder);
    const std::string& Path() const { return path_; }

signals:
    // An existing folder, clean and absolute, as bytes.
    void FolderChosen(const std::string& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Choose(const QString& text);
    void ChooseBytes(const std::string& folder, const QString& typed);

    std::string path_;
};
