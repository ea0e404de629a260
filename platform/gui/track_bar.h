// A slider that marks a selected stretch of its scale, from its minimum to a selection end (the value a
// preview shows while the handle may already stand elsewhere).
#pragma once
#include <QSlider>

class TTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Below the minimum: no selection is drawn.
    int SelEnd() const { return selEnd_; }
    void SetSelEnd(int value);
    // Where the selection's end mark stands, in the slider's coordinates (its centre column or row).
    int SelEndPixel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int PixelOf(int value) const;
    int selEnd_ = -1;
};
