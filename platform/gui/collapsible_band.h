// Collapsible bands: a header button over a body that hides when collapsed, stacked in a scroll box.
#pragma once
#include <QScrollArea>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

class TCollapsibleBand : public QWidget {
    Q_OBJECT
public:
    // objectName names the band where the workspace layout stores its state; the header is objectName
    // + "_Header".
    TCollapsibleBand(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

    // Fill the body with a layout of its own; its height follows what it holds.
    QWidget* Body() const { return body_; }
    QToolButton* Header() const { return header_; }
    QString Caption() const;
    bool Expanded() const { return expanded_; }
    void SetExpanded(bool expanded);

signals:
    void expandedChanged(bool expanded);

private:
    QToolButton* header_;
    QWidget* body_;
    bool expanded_ = true;
};

// A column of bands, top-aligned, scrolling when they do not fit.
class TCollapsibleBandBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TCollapsibleBandBox(QWidget* parent = nullptr);
    void AddBand(TCollapsibleBand* band);
    QList<TCollapsibleBand*> Bands() const;

private:
    QVBoxLayout* column_;
};
