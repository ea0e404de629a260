/*
 * Checks the language dialog and the clipboard notifier. The dialog tests write small language
 * files to a temporary folder and pass it to the form with a language number; the form fills and
 * preselects its list while it is built, and GetSelectedFile then gives the chosen file or the
 * default passed in. The clipboard test works on the application's own clipboard and watches it
 * through OnChange.
 */
#include "settings/ui/language_select_form.h"
#include "settings/ui/pb_clipboard.h"
#include "settings/ui/phrase_translator.h"
#include "test_support.h"
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void WriteLanguage(const bmtest::TempDir& dir, const std::string& file, const std::string& name,
                   const std::string& id, const std::string& idNum)
{
    bmtest::WriteFileBytes(dir.file(file),
                           "[General]\r\nLanguageName=" + name + "\r\nLanguageId=" + id + "\r\nLanguageIdNum=" + idNum + "\r\n");
}

QStringList Shown(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

TEST(LanguageSelectForm, ListsByNameAndPreselectsTheUsersLanguage)
{
    bmtest::TempDir dir;
    WriteLanguage(dir, "deutsch.lng", "Deutsch", "de", "1031");
    WriteLanguage(dir, "deutsch2.lng", "Deutsch", "de", "");
    WriteLanguage(dir, "english.lng", "English", "en", "1033");
    TPhraseTranslator phrases;
    // 0x0407 is 1031, the number in deutsch.lng. The file deutsch2.lng has the same name and id
    // but an empty number, so only the number tells the two rows apart.
    TLanguageSelectForm form(phrases, dir.path().string(), 0x0407);
    EXPECT_EQ(form.windowTitle(), "Select language");
    EXPECT_EQ(Shown(form.ListBoxLanguages), (QStringList{"Deutsch (de)", "Deutsch (de)", "English (en)"}));
    EXPECT_EQ(form.ListBoxLanguages->currentRow(), 1); // "deutsch2.lng" was read later, so it stands first
    EXPECT_EQ(form.GetSelectedFile("english.lng"), "deutsch.lng");
    EXPECT_EQ(form.ListBoxLanguages->visualItemRect(form.ListBoxLanguages->item(0)).height(), 16);

    // The user picks English with the mouse and confirms.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidget* list = form.ListBoxLanguages;
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QTest::mouseClick(form.BtnOK, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetSelectedFile("english.lng"), "english.lng");
}

TEST(LanguageSelectForm, WithoutAMatchNothingIsSelectedAndTheDefaultIsTheAnswer)
{
    bmtest::TempDir dir;
    WriteLanguage(dir, "polski.lng", "Polski", "pl", "1045");
    TPhraseTranslator phrases;
    // 1031 is asked for and the one file has 1045; no other row is taken instead, and
    // GetSelectedFile returns its argument.
    TLanguageSelectForm form(phrases, dir.path().string(), 0x0407);
    EXPECT_EQ(form.ListBoxLanguages->count(), 1);
    EXPECT_TRUE(form.ListBoxLanguages->selectedItems().isEmpty());
    EXPECT_EQ(form.GetSelectedFile("english.lng"), "english.lng");

    TLanguageSelectForm none(phrases, dir.file("no-lang-folder"), 0x0407);
    EXPECT_EQ(none.ListBoxLanguages->count(), 0);
    EXPECT_EQ(none.GetSelectedFile("english.lng"), "english.lng");
}

TEST(LanguageSelectForm, IsTranslatedBeforeItIsFilled)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("de.lng"), "[General]\r\nLanguageName=Deutsch\r\nLanguageId=de\r\n"
                                               "[PhraseTranslator]\r\nSelect language=Sprache w\xC3\xA4hlen\r\n");
    TPhraseTranslator phrases;
    // Set before the form is built, since the title is looked up during construction.
    phrases.Dictionary = dir.file("de.lng");
    TLanguageSelectForm form(phrases, dir.path().string(), 0x0407);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Sprache wählen"));
    EXPECT_EQ(Shown(form.ListBoxLanguages), QStringList{"Deutsch (de)"}); // entries are never translated
}

TEST(PBClipBoard, ReportsTheContentOnceAtOnceAndThenEveryChange)
{
    TPBClipBoard notifier;
    std::vector<QObject*> senders;
    notifier.OnChange = [&](TPBClipBoard* sender) { senders.push_back(sender); };
    QApplication::clipboard()->setText("before");
    EXPECT_TRUE(senders.empty()); // not listening before it is loaded
    notifier.Loaded();
    // The second call must not report or connect again: there is one entry so far, and the single
    // change below brings the count to 2, not 3.
    notifier.Loaded();
    EXPECT_EQ(senders, std::vector<QObject*>{&notifier});
    QApplication::clipboard()->setText("changed");
    // Lets a change signal that comes through the event loop arrive before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(senders.size(), 2u);
    // Selection is a clipboard mode of its own, apart from the ordinary clipboard, so the count
    // stays at 2.
    QApplication::clipboard()->setText("selection", QClipboard::Selection);
    QApplication::processEvents();
    EXPECT_EQ(senders.size(), 2u);
}
