/*
 * Builds the entity editor and the entity frame under a shipped language file and compares the
 * texts they show with the expected ones. Each test calls Use before it constructs the forms, so
 * that the translator is already in place while they are built. Text then reads single widgets by
 * object name, and an empty Log shows that no text went untranslated. TearDown puts the earlier
 * translator back.
 */
#include "assist/entities/ui/entity_ed_form.h"
#include "assist/entities/ui/frame_entity.h"
#include "settings/ui/phrase_translator.h"
#include "test_support.h"
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::string kLang = BM_SOURCE_DIR "/lib/lang/";

// The shipped language file installed as the program's translator, logging what it cannot translate.
class EntityFormsTranslated : public ::testing::Test {
protected:
    // The log lies in the test's own folder, so it starts without entries from another test. The
    // translator installed before is kept for TearDown.
    void Use(const std::string& file)
    {
        phrases.Dictionary = kLang + file;
        phrases.LogFile = dir.file("lnglog.txt");
        phrases.LogMode = true;
        UseMainWindowIgnoreLists(phrases);
        previous = SetPhrases(&phrases);
    }
    // Runs before the members are destroyed, so the program is not left with a pointer to the dead
    // phrases object.
    void TearDown() override { SetPhrases(previous); }
    // A log file that was not created counts as an empty log.
    std::string Log() const
    {
        return std::filesystem::exists(dir.file("lnglog.txt")) ? bmtest::ReadFileBytes(dir.file("lnglog.txt")) : "";
    }
    // Looks for a button, then a label, then an action of that name. An unknown name gives
    // "(none)", which fails the comparison instead of crashing the test.
    static QString Text(QWidget* parent, const char* name)
    {
        if (auto* b = parent->findChild<QPushButton*>(name))
            return b->text();
        if (auto* l = parent->findChild<QLabel*>(name))
            return l->text();
        if (auto* a = parent->findChild<QAction*>(name))
            return a->text();
        return "(none)";
    }

    // Declared before phrases and so destroyed after it: the folder outlives the translator that
    // logs into it.
    bmtest::TempDir dir;
    TPhraseTranslator phrases;
    TPhraseTranslator* previous = nullptr;
};

} // namespace

TEST_F(EntityFormsTranslated, TheEditorAndTheFrameComeOutInTheChosenLanguage)
{
    Use("german.lng");
    TEntityEdForm editor;
    TFrameEntity frame;
    EXPECT_EQ(editor.windowTitle(), QString::fromUtf8("Entitäten"));
    const std::pair<const char*, const char*> editorTexts[] = {
        {"btn_add", "&Hinzufügen"}, {"btn_delete", "&Löschen"}, {"btn_ok", "&OK"}, {"btn_cancel", "&Abbrechen"},
        {"Label_Entity", "&Zeichen"}, {"Label_EntityCode", "&Entity-Code"},
    };
    for (const auto& [name, text] : editorTexts)
        EXPECT_EQ(Text(&editor, name), QString::fromUtf8(text)) << name;
    const std::pair<const char*, const char*> frameTexts[] = {
        {"btn_entity_insert", "Entity-Code einfügen"},
        {"btn_entity_copy", "Entity-Code kopieren"},
        {"btn_hexnum", "Hexadezimale XML-Codes"},
    };
    for (const auto& [name, text] : frameTexts)
        EXPECT_EQ(Text(&frame, name), QString::fromUtf8(text)) << name;
    // The toolbar shows the action's translated text as its hint.
    auto* hex = frame.findChild<QAction*>("btn_hexnum");
    // widgetForAction gives the button the toolbar made for the action. The check after it stops
    // the test before a null pointer is used.
    auto* button = qobject_cast<QToolButton*>(frame.findChild<QToolBar*>()->widgetForAction(hex));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QString::fromUtf8("Hexadezimale XML-Codes"));
    EXPECT_EQ(Log(), "");
}

TEST_F(EntityFormsTranslated, TheShippedEnglishFileHoldsEveryTextOfTheForms)
{
    Use("english.lng");
    TEntityEdForm editor;
    TFrameEntity frame;
    EXPECT_EQ(editor.windowTitle(), "Entities");
    EXPECT_EQ(Text(&editor, "btn_add"), "&Add");
    EXPECT_EQ(Text(&frame, "btn_entity_insert"), "Insert entity code");
    EXPECT_EQ(Log(), ""); // nothing the forms show was missing from the file
}
