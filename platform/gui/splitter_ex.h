// A splitter between the work area and one panel that can be folded away ("maximised": the work area takes
// everything) and given back at the size it had.
#pragma once
#include <QSplitter>

class TSplitterEx : public QSplitter {
    Q_OBJECT
public:
    // panelFirst: the panel is the first widget (a tree at the left), else the last (a bottom panel).
    TSplitterEx(Qt::Orientation orientation, bool panelFirst, QWidget* parent = nullptr);

    bool Maximized() const { return maximized_; }
    void SetMaximized(bool on);
    // The panel's size while it shows; while folded, the size it comes back with.
    int RestoreSize() const { return restore_; }
    void SetRestoreSize(int size);
    // The panel's size now (0 while folded); before the first layout the size asked for. A size too small
    // to use folds the panel.
    int PanelSize() const;
    void SetPanelSize(int size);
    // The panel comes back at least this large; a smaller restore size gives the designed one.
    static constexpr int kLeastPanel = 32;
    static constexpr int kDesignedPanel = 150;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QSplitterHandle* createHandle() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int PanelIndex() const { return panelFirst_ ? 0 : count() - 1; }
    int Available() const;
    void Apply();
    void Moved();

    bool panelFirst_;
    bool maximized_ = false;
    bool pending_ = true;
    int restore_ = kDesignedPanel;
    int dragStart_ = 0; // the panel's size when the handle was grabbed
};
