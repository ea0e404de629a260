// A combo box of file paths, each shown shortened in the middle to fit the box.
#pragma once
#include <QComboBox>
#include <string>
#include <vector>

class TPathComboBox : public QComboBox {
public:
    explicit TPathComboBox(QWidget* parent = nullptr);
    // Replaces the entries and selects the first; no signal runs.
    void SetPaths(const std::vector<std::string>& paths);
    std::string PathAt(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ElideTexts();
};
