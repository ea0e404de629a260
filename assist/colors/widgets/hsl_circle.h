// The colour circle: a hue ring around a saturation/luminance square, picked with the mouse.
#pragma once
#include "assist/colors/color_funcs.h"
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

class THSLCircle : public QWidget {
public:
    explicit THSLCircle(QWidget* parent = nullptr);

    // The setters repaint and never run OnChange; a pick with the mouse does.
    int CircleSize() const { return circleSize_; }
    void SetCircleSize(int size);
    TColor RGBColor() const { return rgb_; }
    void SetRGBColor(TColor color);
    int Hue() const { return hue_; }
    void SetHue(int hue); // limited to 1-360
    double Saturisation() const; // rounded to two decimals
    void SetSaturisation(double s);
    double Lumination() const;
    void SetLumination(double l);
    // Background; clNone gives the window-frame colour.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    std::string HexColor() const { return ColorToHTML(rgb_); }
    void SetHexColor(std::string_view text);

    std::function<void()> OnChange;

    // Geometry: ring radius R, the square's half side a and inner side e; no square when e is below 2.
    int RingRadius() const { return ringRadius_; }
    int SquareHalf() const { return squareHalf_; }
    int SquareSide() const { return squareSide_; }
    bool HasSquare() const { return hasSquare_; }
    // The ring's middle circle, where hues are read and the hue marker sits.
    int MiddleRadius() const { return std::max(ringRadius_ - circleSize_ / 2, 0); }
    QPoint Center() const { return {width() / 2, height() / 2}; }
    // The point at angle degrees (clockwise from the top) and radius r around the centre.
    QPoint PointAt(double degrees, double r) const;
    // The composed picture the control shows.
    QImage Picture() const;
    // Redraws the square for the present hue (what a hue change costs).
    void RedrawSquare() { DrawSquare(); }

    QSize sizeHint() const override { return {100, 100}; }
    QSize minimumSizeHint() const override { return {50, 50}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class TDrag { None, Ring, Square };

    void Layout();
    void DrawRing();
    void DrawRingPass(QPainter& p, int r1, int r2, int n, const std::function<TColor(double theta, int k)>& color);
    void DrawSquare();
    QRect SquareRect() const;
    bool OnRing(QPoint pos) const;
    bool InSquare(QPoint pos) const;
    void PickHue(QPoint pos);
    void PickSatLum(QPoint pos);
    // False when both are as they were.
    bool SetSatLum(double s, double l);
    void DrawMarker(QImage& picture, QPoint at) const;
    void UpdateCursor(QPoint pos);

    int circleSize_ = 8;
    TColor rgb_ = 0;
    int hue_ = 240;
    double sat_ = 0, lum_ = 0;
    TColor color_;
    int ringRadius_ = 0, squareHalf_ = 0, squareSide_ = 0;
    bool hasSquare_ = false;
    QImage ring_;   // alpha is the ring's mask
    QImage square_; // the square's frame rectangle; white is assumed around it
    TDrag drag_ = TDrag::None;
};
