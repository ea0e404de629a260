/*
 * Drives the message and input dialogs with simulated clicks and keys, and checks their results,
 * translated texts, layout and help calls. The dialogs block in exec(), so a test first queues a
 * lambda with WhenModal; it runs inside the dialog's event loop, copies what the test wants to
 * know and closes the dialog. The checks after the blocking call then read the copies. Buttons are
 * found by object name, which does not change with the language.
 */
#include "settings/ui/phrase_translator.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const std::string kFixture = std::string(BM_TEST_DATA) + "/fixture.lng";

// Runs drive on the modal dialog once it is shown, while the caller's exec() runs. When that dialog is
// still open after a minute it is closed with -1, so a broken test fails instead of hanging; the guard
// never touches the dialog of a later call.
void WhenModal(std::function<void(QDialog*)> drive)
{
    // WhenModal has to come before the blocking call. The timer lives on the heap because this
    // function returns before it first fires, and it is deleted once it has found its dialog.
    auto* poll = new QTimer;
    poll->setInterval(5);
    // Shared by both callbacks. The QPointer turns null when the dialog is destroyed, so the guard
    // cannot touch a dead one; it also stays null if no dialog appeared, and then the guard does
    // nothing.
    auto driven = std::make_shared<QPointer<QDialog>>();
    QObject::connect(poll, &QTimer::timeout, [poll, drive, driven] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before drive runs, because drive may process events while it waits, and another
        // tick would drive the dialog a second time.
        poll->stop();
        poll->deleteLater();
        *driven = dialog;
        drive(dialog);
    });
    poll->start();
    QTimer::singleShot(60000, [driven] {
        if (*driven && (*driven)->isVisible())
            (*driven)->done(-1);
    });
}

void Click(QDialog* dialog, const char* button)
{
    auto* b = dialog->findChild<QPushButton*>(button);
    // ASSERT leaves only this function: the caller's lambda goes on, and a dialog that nothing
    // else closes stays open until the guard ends it.
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

void Key(QDialog* dialog, Qt::Key key)
{
    // The focused widget gets the key first, as with a real keyboard; the dialog sees it when that
    // widget passes it on.
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key);
}

// Twelve bits: the eleven closing buttons of the first test and Help.
constexpr TMsgDlgButtons kAllButtons = 0xFFF;

struct DialogsTest : ::testing::Test {
    TPhraseTranslator phrases;
    DialogsTest() { phrases.Dictionary = kFixture; }
};

} // namespace

TEST_F(DialogsTest, EveryButtonGivesItsResultAndHelpNeverCloses)
{
    const struct {
        const char* button;
        int result;
    } cases[] = {
        {"Yes", mrYes},     {"No", mrNo},         {"OK", mrOk},         {"Cancel", mrCancel},
        {"Abort", mrAbort}, {"Retry", mrRetry},   {"Ignore", mrIgnore}, {"All", mrAll},
        {"NoToAll", mrNoToAll}, {"YesToAll", mrYesToAll}, {"Show", mrShow},
    };
    for (const auto& c : cases) {
        WhenModal([&](QDialog* d) { Click(d, c.button); });
        EXPECT_EQ(phrases.MessageDlg("Choose", mtConfirmation, kAllButtons, 0), c.result) << c.button;
    }

    std::vector<std::pair<std::string, int>> helps;
    // Records the help file and context as they arrive; two clicks must give two equal entries.
    phrases.OnHelp = [&](const std::string& file, int context) { helps.emplace_back(file, context); };
    bool stayedOpen = false;
    // Help is clicked twice and the dialog has to stay up. Show then closes it, so the result is
    // mrShow and nothing that comes from Help.
    WhenModal([&](QDialog* d) {
        Click(d, "Help");
        Click(d, "Help");
        stayedOpen = d->isVisible();
        Click(d, "Show");
    });
    EXPECT_EQ(phrases.MessageDlgPosHelp("Save?", mtConfirmation,
                                        Btn(mbYes) | Btn(mbNo) | Btn(mbCancel) | Btn(mbHelp) | Btn(mbShow), 42, -1, -1,
                                        "editor.hlp"),
              mrShow);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(helps, (std::vector<std::pair<std::string, int>>{{"editor.hlp", 42}, {"editor.hlp", 42}}));
}

TEST_F(DialogsTest, EscapeGivesTheCancelButtonsResultAndReturnTheDefaultButtons)
{
    // Escape takes Cancel when there is one, otherwise No, otherwise OK. Return takes the default
    // button, which need not be the first: with Abort, Retry and Ignore it is Retry.
    const struct {
        TMsgDlgButtons buttons;
        Qt::Key key;
        int result;
    } cases[] = {
        {Btn(mbYes) | Btn(mbNo) | Btn(mbCancel), Qt::Key_Escape, mrCancel},
        {Btn(mbYes) | Btn(mbNo), Qt::Key_Escape, mrNo},
        {Btn(mbOK) | Btn(mbAbort), Qt::Key_Escape, mrOk},
        {Btn(mbYes) | Btn(mbNo), Qt::Key_Return, mrYes},
        {Btn(mbOK) | Btn(mbCancel), Qt::Key_Return, mrOk},
        {Btn(mbAbort) | Btn(mbRetry) | Btn(mbIgnore), Qt::Key_Return, mrRetry},
    };
    for (const auto& c : cases) {
        WhenModal([&](QDialog* d) { Key(d, c.key); });
        EXPECT_EQ(phrases.MessageDlg("Question", mtWarning, c.buttons, 0), c.result) << c.buttons;
    }

    // Without Cancel, No or OK, Escape does nothing; closing the window is a cancel all the same.
    bool open = false;
    WhenModal([&](QDialog* d) {
        Key(d, Qt::Key_Escape);
        open = d->isVisible();
        // close() ends the call where Escape did not, and gives mrCancel although the dialog has
        // no Cancel button.
        d->close();
    });
    EXPECT_EQ(phrases.MessageDlg("Question", mtError, Btn(mbYes) | Btn(mbAbort), 0), mrCancel);
    EXPECT_TRUE(open);
}

TEST_F(DialogsTest, CaptionsAndButtonsAreTranslatedAndTheMessageShowsAmpersands)
{
    QString caption, message, yes, no;
    bool hasIcon = false;
    // The texts are copied while the dialog is up, because its widgets are out of reach once
    // MessageDlg has returned.
    WhenModal([&](QDialog* d) {
        caption = d->windowTitle();
        message = d->findChild<QLabel*>("Message")->text();
        yes = d->findChild<QPushButton*>("Yes")->text();
        no = d->findChild<QPushButton*>("No")->text();
        hasIcon = d->findChild<QLabel*>("Image") != nullptr;
        Click(d, "No");
    });
    EXPECT_EQ(phrases.MessageDlg("Fish & Chips", mtWarning, Btn(mbYes) | Btn(mbNo), 0), mrNo);
    EXPECT_EQ(caption, "Warnung");
    EXPECT_EQ(message, "Fisch & Pommes");
    EXPECT_EQ(yes, "&Ja");
    EXPECT_EQ(no, "&Nein");
    EXPECT_TRUE(hasIcon);

    WhenModal([&](QDialog* d) {
        caption = d->windowTitle();
        message = d->findChild<QLabel*>("Message")->text();
        hasIcon = d->findChild<QLabel*>("Image") != nullptr;
        Key(d, Qt::Key_Return);
    });
    QGuiApplication::setApplicationDisplayName("Brindlemark 4");
    // A plain message has no type to name, so its caption is the application's display name and it
    // carries no icon.
    phrases.ShowMessage("Settings");
    EXPECT_EQ(caption, "Brindlemark 4");
    EXPECT_EQ(message, "Einstellungen");
    EXPECT_FALSE(hasIcon);

    WhenModal([&](QDialog* d) {
        message = d->findChild<QLabel*>("Message")->text();
        Click(d, "OK");
    });
    // The translated format swaps the arguments: 1 and 5 give "5 von 1".
    EXPECT_EQ(phrases.MessageDlgFmt("%d of %d", {1, 5}, mtInformation, Btn(mbOK), 0), mrOk);
    EXPECT_EQ(message, "5 von 1");
}

TEST_F(DialogsTest, LayoutAndPlacement)
{
    // The form is built but not shown. Its geometry is already set at this point, so it can be
    // measured without an event loop.
    std::unique_ptr<TMessageForm> form =
        phrases.CreateMessageDialog("A message", mtInformation, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel));
    EXPECT_FALSE(phrases.DictionaryOpen());
    // Dialog units depend on the font, so the expected pixels are worked out from the form's own
    // font.
    const TDialogUnits du(form->font());
    std::vector<QRect> row;
    for (const char* name : {"Yes", "No", "Cancel"})
        row.push_back(form->findChild<QPushButton*>(name)->geometry());
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(row[i].width(), du.X(50));
        EXPECT_EQ(row[i].height(), du.Y(14));
        EXPECT_EQ(row[i].top(), row[0].top());
        if (i > 0) {
            // QRect::right() is left + width - 1, hence the + 1 to reach the first free pixel.
            EXPECT_EQ(row[i].left(), row[i - 1].right() + 1 + du.X(4)); // kind order, 4 units apart
        }
    }
    // The free pixels on both sides of the row: in a form 300 wide with buttons from 50 to 249,
    // both are 50. A difference of one pixel is allowed for an odd remainder.
    const int groupLeft = row.front().left(), groupRight = form->width() - 1 - row.back().right();
    EXPECT_LE(std::abs(groupLeft - groupRight), 1);                   // centred under the text
    EXPECT_EQ(form->height(), row[0].bottom() + 1 + du.Y(8));           // bottom margin
    const QRect label = form->findChild<QLabel*>("Message")->geometry();
    EXPECT_EQ(label.left(), du.X(8) + 32 + du.X(10));                 // right of the icon, after the spacing
    EXPECT_EQ(form->DefaultButton()->objectName(), "Yes");
    EXPECT_EQ(form->CancelButton()->objectName(), "Cancel");

    const QRect screen = DialogScreen();
    EXPECT_EQ(form->pos(), QPoint((screen.width() - form->width()) / 2, (screen.height() - form->height()) / 2));
    form->Place(10, 20);
    EXPECT_EQ(form->pos(), QPoint(10, 20));
    // A -1 centres on its own axis only: x is worked out from the screen while y stays 30.
    form->Place(-1, 30);
    EXPECT_EQ(form->pos(), QPoint((screen.width() - form->width()) / 2, 30));

    // A long caption widens every button; a long text wraps within half the screen.
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "word ";
    std::unique_ptr<TMessageForm> wide =
        phrases.CreateMessageDialog(words, mtCustom, Btn(mbOK) | Btn(mbNoToAll) | Btn(mbYesToAll));
    const int okWidth = wide->findChild<QPushButton*>("OK")->width();
    // The widest caption plus 8 pixels sets the width of the buttons, with 50 units as the least,
    // so even the short OK grows with "Yes To All".
    EXPECT_EQ(okWidth, std::max(du.X(50), QFontMetrics(wide->font()).horizontalAdvance("Yes To All") + 8));
    EXPECT_LE(wide->findChild<QLabel*>("Message")->width(), screen.width() / 2);
    // Taller than one line, which shows that the text did wrap.
    EXPECT_GT(wide->findChild<QLabel*>("Message")->height(), QFontMetrics(wide->font()).height());

    QPoint where;
    WhenModal([&](QDialog* d) {
        where = d->pos();
        Key(d, Qt::Key_Return);
    });
    phrases.ShowMessagePos("Placed", 15, 25);
    EXPECT_EQ(where, QPoint(15, 25));
}

TEST_F(DialogsTest, InputQueryGivesTheEditedValueOnlyWithOk)
{
    std::string value = "Hans";
    QString caption, prompt, selected;
    int maxLength = 0;
    WhenModal([&](QDialog* d) {
        caption = d->windowTitle();
        prompt = d->findChild<QLabel*>("Prompt")->text();
        auto* edit = d->findChild<QLineEdit*>("Edit");
        selected = edit->selectedText();
        maxLength = edit->maxLength();
        QTest::keyClicks(edit, "Grete");
        Key(d, Qt::Key_Return);
    });
    EXPECT_TRUE(phrases.InputQuery("Function", "Your name", value));
    EXPECT_EQ(value, "Grete"); // the whole value was selected, so typing replaced it
    EXPECT_EQ(caption, "Funktion");
    EXPECT_EQ(prompt, "Ihr Name");
    EXPECT_EQ(selected, "Hans");
    EXPECT_EQ(maxLength, 255);

    WhenModal([&](QDialog* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("Edit"), "Other");
        Key(d, Qt::Key_Escape);
    });
    // The edit holds "Other" when Escape is pressed, yet value keeps "Grete", because it is
    // written back only with OK.
    EXPECT_FALSE(phrases.InputQuery("Function", "Your name", value));
    EXPECT_EQ(value, "Grete");

    WhenModal([&](QDialog* d) { Click(d, "Cancel"); });
    EXPECT_FALSE(phrases.InputQuery("Function", "Your name", value));

    value = std::string(300, 'x');
    WhenModal([&](QDialog* d) { Click(d, "OK"); });
    EXPECT_TRUE(phrases.InputQuery("Function", "Your name", value));
    // Nothing is typed here, so the cut from 300 to 255 characters comes from the edit's length
    // limit alone.
    EXPECT_EQ(value, std::string(255, 'x'));
}

TEST_F(DialogsTest, InstalledAsTheDialogServiceItTranslatesThePlatformsCalls)
{
    // The global service now points at this fixture's object, so the former one must be put back
    // before the fixture is destroyed.
    TDialogService* previous = SetDialogService(&phrases);
    QString message;
    WhenModal([&](QDialog* d) {
        message = d->findChild<QLabel*>("Message")->text();
        Click(d, "Cancel");
    });
    EXPECT_EQ(Dialogs().MessageDlgPosHelpFmt("%d of %d", {2, 7}, mtWarning, Btn(mbOK) | Btn(mbCancel), 0, 5, 5),
              mrCancel);
    SetDialogService(previous);
    EXPECT_EQ(message, "7 von 2");

    // Also puts the object behind Translator(), so plain lookups answer from the same dictionary
    // as the dialogs.
    TPhraseTranslator* before = SetPhrases(&phrases);
    EXPECT_EQ(&Phrases(), &phrases);
    EXPECT_EQ(Translator().Translate("Settings"), "Einstellungen");
    SetPhrases(before);
}

namespace {

// The question before a save over a changed file: its buttons say what they do, in the user's language, answer
// to their letters, and Return, like Escape, presses the one that changes nothing.
TEST_F(DialogsTest, ButtonsWithCaptionsOfTheirOwnAnswerToTheirLettersAndReturnPressesTheChosenOne)
{
    struct Case {
        const char* language;
        Qt::Key key;
        int result;
    };
    // The letters are pressed without Alt. Return gives mrCancel here, although Yes with No gave
    // mrYes above, because the call names mbCancel as its default button.
    const Case cases[] = {
        {"english.lng", Qt::Key_O, mrYes},    {"english.lng", Qt::Key_R, mrNo},
        {"english.lng", Qt::Key_S, mrShow},   {"english.lng", Qt::Key_Return, mrCancel},
        {"english.lng", Qt::Key_Escape, mrCancel}, {"german.lng", Qt::Key_N, mrNo},
        {"german.lng", Qt::Key_Z, mrShow},    {"german.lng", Qt::Key_Return, mrCancel},
    };
    // In the order Yes, No, Cancel, Show, as the loop below collects them. The first two captions
    // are given by the call, the last two are the standard ones, and both kinds are translated.
    const std::map<std::string, QStringList> shown = {
        {"english.lng", {"&Overwrite", "&Reload", "&Cancel", "&Show"}},
        {"german.lng", {"&\u00DCberschreiben", "&Neu laden", "&Abbrechen", "&Zeigen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + QKeySequence(c.key).toString().toStdString());
        // Set anew in each round; building a dialog closes the dictionary again, so the next call
        // opens the new path.
        phrases.Dictionary = std::string(BM_SOURCE_DIR) + "/lib/lang/" + c.language;
        QStringList captions;
        WhenModal([&](QDialog* d) {
            for (const char* name : {"Yes", "No", "Cancel", "Show"})
                if (auto* button = d->findChild<QPushButton*>(name))
                    captions << button->text();
            // Waits for activation, so the key is not sent before the dialog can hold the keyboard
            // focus. A failure leaves just the lambda, and the guard then closes the dialog.
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, c.key);
        });
        // The English text is the key in the language file, where an entry takes one line, so the
        // line breaks come in as an argument.
        EXPECT_EQ(phrases.MessageDlgButtonsFmt(
                      "The file \"%s\" was changed on disk since it was read or saved.%sOverwrite it with this text, "
                      "reload it, or show the differences?",
                      {"/www/a.html", "\n\n"}, mtWarning, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel) | Btn(mbShow),
                      {{mbYes, "&Overwrite"}, {mbNo, "&Reload"}}, mbCancel),
                  c.result);
        EXPECT_EQ(captions, shown.at(c.language));
    }
}

TEST_F(DialogsTest, TheButtonsOfTheShippedLanguagesAnswerToTheirLettersWithAndWithoutAlt)
{
    struct Case {
        const char* language;
        Qt::Key letter;
        int result;
    };
    const Case cases[] = {
        {"english.lng", Qt::Key_Y, mrYes}, {"english.lng", Qt::Key_N, mrNo},
        {"english.lng", Qt::Key_C, mrCancel}, {"english.lng", Qt::Key_S, mrShow},
        {"german.lng", Qt::Key_J, mrYes}, {"german.lng", Qt::Key_N, mrNo},
        {"german.lng", Qt::Key_A, mrCancel}, {"german.lng", Qt::Key_Z, mrShow},
    };
    // Each of the eight letters is tried with Alt and bare, which makes sixteen dialogs.
    for (const Case& c : cases)
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers()}) {
            SCOPED_TRACE(std::string(c.language) + " " + QKeySequence(c.letter | modifiers).toString().toStdString());
            phrases.Dictionary = std::string(BM_SOURCE_DIR) + "/lib/lang/" + c.language;
            WhenModal([&](QDialog* d) {
                ASSERT_TRUE(QTest::qWaitForWindowActive(d));
                QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, c.letter, modifiers);
            });
            EXPECT_EQ(phrases.MessageDlgFmt("Save file \"%s\"? %s", {"/www/a.html", ""}, mtConfirmation,
                                            Btn(mbYes) | Btn(mbNo) | Btn(mbCancel) | Btn(mbShow), 0),
                      c.result);
        }
}

} // namespace
