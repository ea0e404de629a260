// The entity assistant: a toolbar that inserts or copies the code chosen last, above the entity panel.
#pragma once
#include "entity_panel.h"
#include <QWidget>
#include <string>

class QAction;
class QLabel;
class QToolBar;

// What the frame needs of the main window.
class TEntityHost {
public:
    virtual ~TEntityHost() = default;
    // Replaces the active text document's selection by text followed by the selected text; false when no
    // text document is active.
    virtual bool InsertBeforeSelection(const std::string& text) = 0;
    // The hexadecimal-reference toggle changed ([XML] Entities).
    virtual void HexNumbersChanged(bool on) = 0;
};

class TFrameEntity : public QWidget {
    Q_OBJECT
public:
    explicit TFrameEntity(QWidget* parent = nullptr);

    // Not owned; without a host, insert does nothing and a right click copies.
    void SetHost(TEntityHost* host) { host_ = host; }
    TEntityPanel* EntityPanel() const { return panel_; }
    QLabel* PreviewLabel() const { return preview_; }
    QAction* InsertAction() const { return insert_; }
    QAction* CopyAction() const { return copy_; }
    QAction* HexAction() const { return hex_; }

    // The code chosen last; empty at first.
    const std::string& EntityText() const { return entityText_; }
    bool HexNumbers() const;
    // Sets the toggle without telling the host (the main window's start-up).
    void SetHexNumbers(bool on);
    // What a click on the button of this entity chooses: its hexadecimal reference with the toggle down,
    // else its replacement.
    std::string EntityCode(const std::string& character, const std::string& replaceString) const;

private:
    void ButtonClicked(const std::string& character, const std::string& replaceString);
    void ButtonRightClicked(const std::string& character, const std::string& replaceString);
    void InsertEntity();
    void CopyEntity();
    static void PutOnClipboard(const std::string& text);

    TEntityHost* host_ = nullptr;
    QToolBar* toolBar_;
    QAction* insert_;
    QAction* copy_;
    QAction* hex_;
    QLabel* preview_;
    TEntityPanel* panel_;
    std::string entityText_;
};
