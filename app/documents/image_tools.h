// The image window's three dialogs: resize with the aspect-ratio lock and filter, and the two preview
// dialogs (JPEG quality, filter amount) that compute each preview on a worker thread.
#pragma once
#include "app/documents/imaging/picture.h"
#include "app/documents/imaging/preview_scheduler.h"
#include "platform/gui/track_bar.h"
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

// A copy of the picture for Qt's painting.
QImage PictureToImage(const TBitmap24& picture);
// "12,345 Byte".
std::string FormatByteCount(int64_t bytes);
// value × to / from, rounded to the nearest whole number, halves to even.
int ProportionalSize(int value, int to, int from);

class TPicResizeForm : public QDialog {
    Q_OBJECT
public:
    explicit TPicResizeForm(QWidget* parent = nullptr);
    // The picture's size: the labels, both size fields and the reference of the ratio. The fields
    // take sizes up to 2000, or up to the picture's own size when that is larger.
    void SetReferenceSize(int width, int height);

    QLabel* Label_Width;
    QLabel* Label_Height;
    QSpinBox* se_width;
    QSpinBox* se_height;
    QToolButton* btn_ratio;
    QComboBox* cb_mode;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;

private:
    void se_widthChange();
    void se_heightChange();
    void btn_ratioClick();

    int refWidth_ = 1;
    int refHeight_ = 1;
    bool updating_ = false;
};

// What both preview dialogs share: the "Preview" and "Original" pages, each a centred picture.
class TPicturePreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPicturePreviewForm(QWidget* parent = nullptr);
    ~TPicturePreviewForm() override;

    void SetOriginal(TBitmap24 picture);
    const TBitmap24& Original() const { return *original_; }
    // The picture on the "Preview" page.
    const TBitmap24& Preview() const { return preview_; }
    void SetPreview(TBitmap24 picture);
    void PagesResize();
    // The slider position of the preview on screen (the slider's selection mark), -1 before the first.
    int ShownPosition() const { return scheduler_.Shown(); }
    bool Busy() const { return scheduler_.Busy(); }

    QTabWidget* Pages;
    QScrollArea* ScrollBoxNew;
    QLabel* ImageNew;
    QScrollArea* ScrollBoxOrg;
    QLabel* ImageOrg;
    QLabel* Label_quality;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Computes the preview of source for a slider position on the worker; returns the call that shows it.
    virtual std::function<void()> ComputePreview(const TBitmap24& source, int position,
                                                 const std::atomic<bool>& stop) = 0;
    void RequestPreview(int position) { scheduler_.Request(position); }
    // The slider whose selection end follows the preview shown.
    TTrackBar* PreviewSlider = nullptr;
    // Drops a run still going and what was requested meanwhile; wait: also lets its thread end.
    void AbandonPreview(bool wait);

private:
    void StartPreview(int position);

    std::shared_ptr<const TBitmap24> original_ = std::make_shared<const TBitmap24>();
    TBitmap24 preview_;
    TPreviewScheduler scheduler_;
    TPreviewWorker worker_;
};

class TSavePicForm : public TPicturePreviewForm {
    Q_OBJECT
public:
    explicit TSavePicForm(QWidget* parent = nullptr);
    ~TSavePicForm() override;
    void btn_previewClick();

    QLabel* Label_size;
    TTrackBar* tb_quality;
    // The size of the JPEG shown, -1 before the first.
    int64_t ShownSize() const { return shownSize_; }

protected:
    std::function<void()> ComputePreview(const TBitmap24& source, int position, const std::atomic<bool>& stop) override;

private:
    int64_t shownSize_ = -1;
};

class TFilterPreviewForm : public TPicturePreviewForm {
    Q_OBJECT
public:
    explicit TFilterPreviewForm(QWidget* parent = nullptr);
    ~TFilterPreviewForm() override;
    void btn_previewClick();
    void btn_cancelClick();
    // Filter types above 10 count as 0.
    void SetFilterType(int type) { filterType_ = uint8_t(type > 10 || type < 0 ? 0 : type); }
    int FilterType() const { return filterType_; }
    // The picture filtered with the slider's amount: the preview when it shows that amount, else computed now.
    TBitmap24 Result() const;

    TTrackBar* tb_amount;

protected:
    std::function<void()> ComputePreview(const TBitmap24& source, int position, const std::atomic<bool>& stop) override;

private:
    std::atomic<uint8_t> filterType_ = 0;
};
