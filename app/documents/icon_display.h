// A grid of image-list icons, and the file-profile and document picker that shows one.
#pragma once
#include <QColor>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class TImageList;

struct TIconDisplayItem {
    int IconIndex = 0;
    std::string Text;
    const void* Object = nullptr; // what the icon stands for, set by the owner
};
using TIconDisplayItems = std::vector<TIconDisplayItem>;

// Where the icons of a grid go: cells of cellWidth x cellHeight in rows of as many as the width holds.
struct TIconGridLayout {
    int PerRow = 1;
    int Height = 0;
    std::vector<QPoint> Cells; // each icon's cell corner
};
TIconGridLayout LayOutIconGrid(int width, int cellWidth, int cellHeight, int count);

class TIconDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TIconDisplay(QWidget* parent = nullptr);

    const TIconDisplayItems& Icons() const { return icons_; }
    void AddIcon(TIconDisplayItem item);
    void ClearIcons();
    const TImageList* Images() const { return images_; }
    void SetImages(const TImageList* images);
    int ItemIndex() const { return itemIndex_; }
    // Taken when it differs and lies in -1 .. icon count - 1.
    void SetItemIndex(int index);
    int Padding() const { return padding_; }
    // Taken when it differs and is not negative.
    void SetPadding(int padding);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    QColor Color;
    // After the height followed the icons.
    std::function<void()> OnResize;

    TIconGridLayout Layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitHeight();

    TIconDisplayItems icons_;
    const TImageList* images_ = nullptr;
    int itemIndex_ = -1;
    int padding_ = 4;
    bool autoSize_ = true;
};

// Borderless and on top; H or K select the next icon, J or L the previous one, any other key hides it.
class TIconSelForm : public QWidget {
    Q_OBJECT
public:
    explicit TIconSelForm(QWidget* parent = nullptr);

    QWidget* Panel1;
    TIconDisplay* IconDisplay;
    QLabel* PanelSel;

    void IconDisplayResize();
    // A released key (Qt::Key_*): H or K the next icon, J or L the previous one, any other hides the window.
    void FormKeyUp(int key);
    // The selected icon's text shortened to the panel.
    void ShowSelection();

signals:
    void hidden();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
};
