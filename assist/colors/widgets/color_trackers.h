// Tracker bars over a colour strip: hue, saturation and luminance bars that keep each other in step, and
// one-channel red, green and blue bars.
#pragma once
#include "assist/colors/color_funcs.h"
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

enum TTrackOrientation { toHorizontal, toVertical };

class TColorTracker : public QWidget {
public:
    // The setters repaint and never run the bar's event; a change with the mouse does, and on the hue,
    // saturation and luminance bars a change of Position too.
    int Position() const { return value_; }
    void SetPosition(int value);
    int Maximum() const { return maximum_; }
    TColor RGBColor() const { return rgb_; }
    virtual void SetRGBColor(TColor color) = 0;
    TTrackOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackOrientation orientation);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool on);
    // Background, default the button face.
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // One pixel per value, stretched into the bar.
    const QImage& Strip() const { return strip_; }
    // Where the thumb's tip points along the bar.
    int ThumbPos() const;
    QRect StripRect() const;

    QSize minimumSizeHint() const override { return {24, 20}; }

protected:
    TColorTracker(int maximum, QSize defaultSize, QWidget* parent);
    // The colour of strip pixel i.
    virtual TColor StripColor(int i) const = 0;
    // The value is new: recompute RGBColor from it and tell the linked bars.
    virtual void ValueChanged() = 0;
    virtual void RunEvent() = 0;
    // The RGB bars run theirs for the mouse only.
    virtual bool PositionRunsEvent() const { return true; }
    void RebuildStrip();
    void SetValue(int value);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    int value_ = 0;
    TColor rgb_ = 0;

private:
    int ValueAt(QPoint pos) const;
    void TrackTo(QPoint pos);

    int maximum_;
    TTrackOrientation orientation_ = toHorizontal;
    bool ctl3D_ = true;
    TColor color_;
    QImage strip_;
    bool dragging_ = false;
};

class THueTracker;
class TSatTracker;
class TLumTracker;

// The three HSL bars share hue, saturation and luminance; each shows one of them.
class THSLTracker : public TColorTracker {
public:
    enum TComponent { hslHue, hslSat, hslLum };

    int HueValue() const { return hue_; }
    double SatValue() const { return sat_; }
    double LumValue() const { return lum_; }
    // Takes all three from RGBToHSL; the hue bar keeps its hue for a grey.
    void SetRGBColor(TColor color) override;
    // From a linked bar: takes the components this bar does not show and recolours the strip.
    void TakeFromLink(int hue, double sat, double lum);

protected:
    THSLTracker(TComponent shown, QWidget* parent);
    TColor StripColor(int i) const override;
    void ValueChanged() override;
    // Sets the shown saturation or luminance exactly.
    void SetFraction(double value);
    // The two bars this one keeps in step.
    virtual std::pair<THSLTracker*, THSLTracker*> Links() const = 0;

    int hue_ = 0;
    double sat_ = 0, lum_ = 0;

private:
    void Recolor();
    void PassToLinks();

    TComponent shown_;
};

class THueTracker : public THSLTracker {
public:
    explicit THueTracker(QWidget* parent = nullptr) : THSLTracker(hslHue, parent) {}
    int Hue() const { return value_; }
    void SetHue(int hue) { SetValue(hue); }

    QPointer<TSatTracker> SatTracker;
    QPointer<TLumTracker> LumTracker;
    std::function<void()> OnDragTracker;

protected:
    std::pair<THSLTracker*, THSLTracker*> Links() const override;
    void RunEvent() override;
};

class TSatTracker : public THSLTracker {
public:
    explicit TSatTracker(QWidget* parent = nullptr) : THSLTracker(hslSat, parent) {}
    double Sat() const { return sat_; }
    void SetSat(double sat) { SetFraction(sat); }

    QPointer<THueTracker> HueTracker;
    QPointer<TLumTracker> LumTracker;
    std::function<void()> OnDragTracker;

protected:
    std::pair<THSLTracker*, THSLTracker*> Links() const override;
    void RunEvent() override;
};

class TLumTracker : public THSLTracker {
public:
    explicit TLumTracker(QWidget* parent = nullptr) : THSLTracker(hslLum, parent) {}
    double Lum() const { return lum_; }
    void SetLum(double lum) { SetFraction(lum); }

    QPointer<THueTracker> HueTracker;
    QPointer<TSatTracker> SatTracker;
    std::function<void()> OnChange;

protected:
    std::pair<THSLTracker*, THSLTracker*> Links() const override;
    void RunEvent() override;
};

enum TRGBTrackerMode { rgbtm_Red, rgbtm_Green, rgbtm_Blue };

class TRGBTracker : public TColorTracker {
public:
    explicit TRGBTracker(TRGBTrackerMode mode = rgbtm_Red, QWidget* parent = nullptr);
    TRGBTrackerMode Mode() const { return mode_; }
    void SetMode(TRGBTrackerMode mode);
    bool CTL3D() const { return Ctl3D(); }
    void SetCTL3D(bool on) { SetCtl3D(on); }
    uint8_t Red() const { return GetRValue(rgb_); }
    uint8_t Green() const { return GetGValue(rgb_); }
    uint8_t Blue() const { return GetBValue(rgb_); }
    void SetRed(uint8_t v);
    void SetGreen(uint8_t v);
    void SetBlue(uint8_t v);
    void SetRGBColor(TColor color) override;

    std::function<void()> OnChange;

protected:
    TColor StripColor(int i) const override;
    void ValueChanged() override;
    void RunEvent() override;
    bool PositionRunsEvent() const override { return false; }

private:
    uint8_t Channel(TColor c) const;

    TRGBTrackerMode mode_;
};
