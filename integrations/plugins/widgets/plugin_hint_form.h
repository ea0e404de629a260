// The information box of a plug-in: its name with a shadow, package, version, description, registration
// and rights, the support text in the status line, the program's picture and the plug-in's icon. A click
// anywhere on it, Enter or Esc closes it.
#pragma once
#include <QDialog>

class QLabel;
struct TPluginInfoTexts;

class TPlugInHintForm : public QDialog {
    Q_OBJECT
public:
    explicit TPlugInHintForm(QWidget* parent = nullptr);
    void Fill(const TPluginInfoTexts& texts);

    QLabel* ImageLeft;
    QLabel* ImageRight;
    QLabel* L_Plugin;
    QLabel* L_PluginShadow;
    QLabel* L_Package;
    QLabel* L_Version;
    QLabel* L_Description;
    QLabel* L_Register;
    QLabel* L_CopyRight;
    QLabel* StatusBar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
