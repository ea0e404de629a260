// The Sizer tab: gives the active document's window a chosen browser size, from the list of window sizes
// or from a custom width and height.
#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QPushButton;
class QSpinBox;

// "640x480" as 640 and 480: the number before the first "x" and the one after it, each 0 when it is not
// a number; without an "x" the width is 0 and the height is read from the whole text.
std::pair<int, int> SizerSize(const std::string& text);

class TSizerTab : public QWidget {
public:
    // resize gives the active document's window the frame size (width, height).
    TSizerTab(const std::vector<std::string>& sizes, int width, int height,
              std::function<void(int width, int height)> resize, QWidget* parent);

    QComboBox* cb_sizer;
    QSpinBox* edit_sizer_x;
    QSpinBox* edit_sizer_y;
    QPushButton* btn_sizer_show1;
    QPushButton* btn_sizer_show2;

private:
    std::function<void(int, int)> resize_;
};
