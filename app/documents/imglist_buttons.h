// Speed buttons and bit buttons that take their glyph from an image list, and a page control whose pages
// fill it.
#pragma once
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

class TImageList;

// A flat button; its glyph is the list's image at ImageIndex, or none when the index is outside the list.
class TImglistSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TImglistSpeedButton(QWidget* parent = nullptr);
    const TImageList* Images() const { return images_; }
    void SetImages(const TImageList* images);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    bool HasGlyph() const { return !icon().isNull(); }

private:
    void UpdateGlyph();
    const TImageList* images_ = nullptr;
    int imageIndex_ = -1;
};

// The kinds of a bit button: every kind but bkCustom shows its own standard glyph and text.
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class TImgListBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TImgListBitBtn(QWidget* parent = nullptr);
    const TImageList* Images() const { return images_; }
    void SetImages(const TImageList* images);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind kind);
    bool HasGlyph() const { return !icon().isNull(); }

private:
    void UpdateGlyph();
    const TImageList* images_ = nullptr;
    int imageIndex_ = -1;
    TBitBtnKind kind_ = bkCustom;
};

// Its pages take the whole control below the tabs, without the frame of the standard page control.
class TPageControlEx : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControlEx(QWidget* parent = nullptr);
};
