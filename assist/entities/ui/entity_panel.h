// The entity assistant's button panel: one flat button per character of "entities.xml".
#pragma once
#include "assist/entities/entity_collection.h"
#include <QScrollArea>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

class QFrame;

// A button that carries its entity: the character (UTF-8) and its replacement.
class TEntityButton : public QToolButton {
    Q_OBJECT
public:
    TEntityButton(const TEntityCollectionItem& entity, QWidget* parent);
    const std::string& Character() const { return character_; }
    const std::string& ReplaceString() const { return replaceString_; }
    // The hint as written: character, " -> ", replacement, " -> ", hexadecimal reference.
    const std::string& Hint() const { return hint_; }

signals:
    void rightReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string character_;
    std::string replaceString_;
    std::string hint_;
};

class TEntityPanel : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 20;
    // Sender (the button), the character as a one-character text, its replacement.
    using TEntityButtonEvent =
        std::function<void(QObject* sender, const std::string& character, const std::string& replaceString)>;

    explicit TEntityPanel(QWidget* parent = nullptr);

    const std::string& EntityFile() const { return entityFile_; }
    // A path other than the current one reloads the buttons.
    void SetEntityFile(const std::string& path);
    // A missing file leaves no buttons; a damaged one is reported and the buttons shown stay.
    void ReloadEntities();
    // Clears list and adds "code=replacement" per button, in list order; nothing without a list.
    void GetEntityList(std::vector<std::string>* list) const;
    // Places the buttons for the panel's current size.
    void ArrangeButtons();

    TEntityButtonEvent OnEntityButtonClick;
    TEntityButtonEvent OnEntityButtonRightClick;

    QFrame* InnerPanel() const { return inner_; }
    const std::vector<TEntityButton*>& Buttons() const { return buttons_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowEntities(TEntityCollection& entities);
    void Raise(const TEntityButtonEvent& event, TEntityButton* button);

    std::string entityFile_;
    std::vector<std::string> entityList_;
    QFrame* inner_;
    std::vector<TEntityButton*> buttons_;
};

// A tool tip that shows text as written, never as markup.
QString PlainToolTip(const QString& text);
// A caption with every "&" doubled, so that it shows and is not taken as an accelerator.
QString CaptionText(const QString& text);
