// The editor's find and replace: the search message, the modeless dialogs driven by clicks, find next,
// replace with its question, replace all as one undo step, regular expressions and their replacements.
#include "editor_checks.h"
#include "editor/control/quillopane_messages.h"
#include "editor/core/search/re_parser.h"
#include "platform/codepage.h"
#include "test_support.h"
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

using edtest::Marked;
using edtest::SetStoreText;

namespace {

// Records every box; questions take their answers in turn (Yes when none is left).
class TScriptedDialogs : public bmtest::TRecordingDialogs {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int help) override
    {
        // Recorded before the answer is chosen, so questions, errors and messages all end up in
        // Texts and can be counted there.
        bmtest::TRecordingDialogs::MessageDlg(text, type, buttons, help);
        // Boxes that are not questions return at once and use up no scripted answer.
        if (type != mtConfirmation)
            return mrOk;
        if (Answers.empty())
            return mrYes;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::deque<int> Answers;
};

// An editor with scripted dialogs. Open brings up a dialog through the editor's messages; Type,
// Tick and Click then find its controls by object name and act on them as a user would.
struct Finder {
    TQuillopane e;
    TScriptedDialogs dialogs;
    explicit Finder(const std::string& text)
    {
        e.resize(400, 200);
        SetStoreText(e, text);
    }
    QDialog* Open(uint32_t flags, const char* text, bool replace)
    {
        // The replace message carries no text, so the text argument counts for the find dialog
        // alone.
        if (replace)
            e.Perform(QM_REPLACEDIALOG, flags, 0);
        else
            e.Perform(QM_FIND, flags, reinterpret_cast<intptr_t>(text));
        QDialog* d = replace ? e.ReplaceDialog() : e.FindDialog();
        // A missing dialog is reported without waiting on a null pointer. The test runs on,
        // however, and the caller gets the null.
        EXPECT_TRUE(d && QTest::qWaitForWindowExposed(d));
        return d;
    }
    static void Type(QDialog* d, const char* field, const QString& text)
    {
        auto* edit = d->findChild<QLineEdit*>(field);
        // A failed ASSERT leaves this helper but not the test that called it, so later steps still
        // run.
        ASSERT_TRUE(edit);
        // Selecting the old contents lets the typed text replace them instead of being added.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // A check box or radio button takes clicks on its box and label only: click near its left edge.
    static void Tick(QDialog* d, const char* name)
    {
        auto* b = d->findChild<QAbstractButton*>(name);
        ASSERT_TRUE(b) << name;
        // The state is compared before and after, since a click that missed would go unnoticed
        // otherwise. A radio button that is already on stays on, so ticking it fails here.
        const bool was = b->isChecked();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        ASSERT_NE(b->isChecked(), was) << name;
    }
    static void Click(QDialog* d, const char* button)
    {
        auto* b = d->findChild<QAbstractButton*>(button);
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

} // namespace

TEST(QuillopaneFind, FindNextTwiceFindsTheNextOccurrence)
{
    // The matches start at 0, 5 and 9, the middle one inside a word.
    Finder f("abc xabc abc");
    QDialog* d = f.Open(0, "abc", false);
    // With the dialog open HideSelection is off, so a match stays visible while the keyboard focus
    // is elsewhere.
    EXPECT_FALSE(f.e.HideSelection());
    EXPECT_EQ(d->findChild<QLineEdit*>("FindText")->text(), QString("abc"));
    Finder::Click(d, "FindNext");
    EXPECT_EQ(Marked(f.e), "[abc]^ xabc abc");
    Finder::Click(d, "FindNext");
    EXPECT_EQ(Marked(f.e), "abc x[abc]^ abc");
    // The very last characters of the text are found too.
    Finder::Click(d, "FindNext");
    EXPECT_EQ(Marked(f.e), "abc xabc [abc]^");
    // A search that fails leaves the last match selected, and the upward search below starts from
    // there and finds the match at 5.
    Finder::Click(d, "FindNext");
    EXPECT_EQ(f.dialogs.Texts, std::vector<std::string>{"Search string \"abc\" not found."});

    // Upwards, from the last match back.
    Finder::Tick(d, "Up");
    Finder::Click(d, "FindNext");
    EXPECT_EQ(Marked(f.e), "abc x[abc]^ abc");
}

TEST(QuillopaneFind, OptionsAndTheFailEvent)
{
    // Match case rules out the "Word" at 0 and whole word the one inside "sword", so the single
    // match is at 11.
    Finder f("Word sword word");
    std::string failed;
    f.e.OnSearchFail = [&](TCustomQuillopane&, const std::string& text) { failed = text; };
    QDialog* d = f.Open(0, "word", false);
    Finder::Tick(d, "MatchCase");
    Finder::Tick(d, "WholeWord");
    Finder::Click(d, "FindNext");
    EXPECT_EQ(Marked(f.e), "Word sword [word]^");
    Finder::Click(d, "FindNext");
    EXPECT_EQ(failed, "word");
    // With an OnSearchFail handler set, the handler is told and no box appears.
    EXPECT_TRUE(f.dialogs.Texts.empty());
}

TEST(QuillopaneFind, SelectionBecomesTheFindTextAndDialogsReplaceEachOther)
{
    Finder f("one two\rthree");
    // Offsets 4 to 11 run across the break: "two", the CR and "thr". The break arrives in the find
    // field as it is stored.
    f.e.SetSel(4, 11, false);
    QDialog* find = f.Open(0, nullptr, false);
    EXPECT_EQ(find->findChild<QLineEdit*>("FindText")->text(), QString("two\rthr"));
    QDialog* replace = f.Open(0, nullptr, true);
    // Opening one dialog hides the other, and FindDialog then answers null although the old
    // QDialog object can still be asked about its visibility.
    EXPECT_FALSE(find->isVisible());
    EXPECT_TRUE(replace->isVisible());
    EXPECT_EQ(f.e.FindDialog(), nullptr);
    // A regular-expression dialog starts empty.
    f.Open(qfRegExpr, nullptr, false);
    EXPECT_EQ(f.e.FindDialog()->findChild<QLineEdit*>("FindText")->text(), QString());
}

TEST(QuillopaneFind, EmptyMatchesAndPatternErrors)
{
    Finder f("aaa bbb");
    QDialog* d = f.Open(qfRegExpr, nullptr, false);
    // This pattern matches the empty string at any position. Such a match counts as not found, and
    // the caret stays where it is.
    Finder::Type(d, "FindText", "x*");
    Finder::Click(d, "FindNext");
    EXPECT_EQ(f.dialogs.Texts, std::vector<std::string>{"Search string \"x*\" not found."});
    EXPECT_EQ(Marked(f.e), "^aaa bbb");

    // Drops the box of the first search, so the single text expected below is the pattern error.
    f.dialogs.Texts.clear();
    Finder::Type(d, "FindText", "b(a");
    Finder::Click(d, "FindNext");
    ASSERT_EQ(f.dialogs.Texts.size(), 1u);
    EXPECT_EQ(f.dialogs.LastType, mtError);
    // A second parser compiles the same bad pattern to supply the expected wording. The box shows
    // the message, the pattern, and a "^" under the fault; LastErrorPos counts from 1, so position
    // 1 needs no blanks before the mark.
    TREParser parser;
    ASSERT_FALSE(parser.Compile("b(a"));
    EXPECT_EQ(f.dialogs.Texts[0], parser.LastErrorMessage() + "\r\nb(a\r\n" +
                                      std::string(size_t(parser.LastErrorPos() - 1), ' ') + "^");
}

TEST(QuillopaneFind, ReplaceAllIsUndoneInOneStep)
{
    Finder f("aaa");
    QDialog* d = f.Open(0, nullptr, true);
    Finder::Type(d, "FindText", "a");
    Finder::Type(d, "ReplaceText", "bb");
    Finder::Click(d, "ReplaceAll");
    EXPECT_EQ(f.e.Store().GetText(), "bbbbbb");
    // Replacements go in at 0, 2 and 4, and the caret is left at 4, before the last one. The
    // regular expression run in the next test leaves it after the last one.
    EXPECT_EQ(Marked(f.e), "bbbb^bb");
    EXPECT_TRUE(f.dialogs.Texts.empty());
    f.e.Undo();
    EXPECT_EQ(f.e.Store().GetText(), "aaa");
    f.e.Redo();
    EXPECT_EQ(f.e.Store().GetText(), "bbbbbb");
}

TEST(QuillopaneFind, RegularExpressionReplacementWithSubExpressions)
{
    Finder f("a=1, bc=22\rx");
    QDialog* d = f.Open(qfRegExpr, nullptr, true);
    // Two groups around "=". The replacement swaps them, and its \n becomes a stored CR: "a=1"
    // turns into "1:a\r" and "bc=22" into "22:bc\r", in front of the CR that was already there.
    Finder::Type(d, "FindText", "(\\w+)=(\\w+)");
    Finder::Type(d, "ReplaceText", "%2:%1\\n");
    Finder::Click(d, "ReplaceAll");
    EXPECT_EQ(f.e.Store().GetText(), "1:a\r, 22:bc\r\rx");
    // After the last replacement.
    EXPECT_EQ(f.e.CaretPosition(), 12);
    f.e.Undo();
    EXPECT_EQ(f.e.Store().GetText(), "a=1, bc=22\rx");
}

TEST(QuillopaneFind, ReplaceAsksAndAllReplacesTheRestWithoutAsking)
{
    struct Case {
        const char* name;
        std::deque<int> answers;
        std::string after;
        size_t questions;
    };
    // Four matches each time. All replaces the current match and the rest, so two questions are
    // enough. No skips one match, and Cancel leaves the current one and those after it, which
    // gives "a-X-a-a" after three questions.
    const Case cases[] = {
        {"yes then all", {mrYes, mrAll}, "X-X-X-X", 2},
        {"no then yes then cancel", {mrNo, mrYes, mrCancel}, "a-X-a-a", 3},
        {"yes to each", {mrYes, mrYes, mrYes, mrYes}, "X-X-X-X", 4},
    };
    for (const Case& c : cases) {
        Finder f("a-a-a-a");
        f.dialogs.Answers = c.answers;
        QDialog* d = f.Open(0, nullptr, true);
        // Puts the dialog at a chosen place, since the question's position is checked against it
        // below.
        d->move(200, 150);
        Finder::Type(d, "FindText", "a");
        Finder::Type(d, "ReplaceText", "X");
        Finder::Click(d, "Replace");
        EXPECT_EQ(f.e.Store().GetText(), c.after) << c.name;
        size_t questions = 0;
        for (const std::string& t : f.dialogs.Texts)
            questions += t == "Replace this occurence of 'a' with 'X' ?";
        EXPECT_EQ(questions, c.questions) << c.name;
        // The question appears 10 pixels left of and above the dialog's corner, so it follows the
        // dialog when that is moved.
        EXPECT_EQ(f.dialogs.LastX, d->pos().x() - 10) << c.name;
        EXPECT_EQ(f.dialogs.LastY, d->pos().y() - 10) << c.name;
    }
}

// A byte of a UTF-8 text that is no part of a sequence shows as its Windows-1252 letter: the find and the
// replace take it for that letter, and a replacement writes only over the match.
TEST(QuillopaneFind, AStrayByteOfAUtf8TextIsTheLetterItShows)
{
    // A page that says it is UTF-8 stays UTF-8 with its stray bytes.
    const std::string head = "<meta charset=\"utf-8\">";
    Finder f(head + "na\xEFve \xE9t\xE9 na\xC3\xAFve");
    // Everything below depends on the text being taken as UTF-8, so the test stops here if it is
    // not.
    ASSERT_EQ(f.e.Store().CodePage(), TCodePage::Utf8);
    QDialog* d = f.Open(0, nullptr, true);
    // Sends each letter as the text of a key event with key code 0, so letters outside ASCII reach
    // the field as they are.
    const auto type = [d](const char* field, const char* utf8) {
        auto* edit = d->findChild<QLineEdit*>(field);
        ASSERT_TRUE(edit);
        edit->selectAll();
        for (const QChar c : QString::fromUtf8(utf8)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    };
    type("FindText", "na\xC3\xAFve");
    // The literal is split before the "f", which would otherwise be read as a further digit of the
    // \xAF escape.
    type("ReplaceText", "na\xC3\xAF" "f");
    Finder::Click(d, "FindNext");
    EXPECT_EQ(Marked(f.e), head + "[na\xEFve]^ \xE9t\xE9 na\xC3\xAFve");
    Finder::Click(d, "FindNext");
    EXPECT_EQ(Marked(f.e), head + "na\xEFve \xE9t\xE9 [na\xC3\xAFve]^");
    f.e.SetSel(0, 0, false);
    Finder::Click(d, "ReplaceAll");
    // Both spellings of the word are replaced by the UTF-8 form, while the stray bytes of the word
    // between them stay as they were.
    EXPECT_EQ(f.e.Store().GetText(), head + "na\xC3\xAF" "f \xE9t\xE9 na\xC3\xAF" "f");
    f.e.Undo();
    EXPECT_EQ(f.e.Store().GetText(), head + "na\xEFve \xE9t\xE9 na\xC3\xAFve");
    // Asked one by one, each match is its own bytes.
    f.dialogs.Answers = {mrYes, mrYes};
    f.e.SetSel(0, 0, false);
    type("FindText", "\xC3\xA9t\xC3\xA9");
    // The replacement contains the search text, so the search has to go on behind it or it would
    // find its own result again.
    type("ReplaceText", "\xC3\xA9t\xC3\xA9!");
    Finder::Click(d, "Replace");
    EXPECT_EQ(f.e.Store().GetText(), head + "na\xEFve \xC3\xA9t\xC3\xA9! na\xC3\xAFve");
}

TEST(QuillopaneFind, SearchMessageWithoutADialog)
{
    Finder f("one two one");
    const char* one = "one";
    // Without a dialog the message searches from the selection and returns where the match starts:
    // 0, then 8, then -1 when there is no further one.
    EXPECT_EQ(f.e.Perform(QM_FIND, qfNoDialog, reinterpret_cast<intptr_t>(one)), 0);
    EXPECT_EQ(Marked(f.e), "[one]^ two one");
    EXPECT_EQ(f.e.Perform(QM_FIND, qfNoDialog, reinterpret_cast<intptr_t>(one)), 8);
    EXPECT_EQ(f.e.Perform(QM_FIND, qfNoDialog, reinterpret_cast<intptr_t>(one)), -1);
    // Backwards from the match at 8 the search reaches "two" at 4.
    EXPECT_EQ(f.e.Perform(QM_FIND, qfNoDialog | qfBackwards, reinterpret_cast<intptr_t>("two")), 4);
    EXPECT_EQ(f.e.Perform(QM_FIND, qfNoDialog, 0), -1);

    f.e.SetSel(0, 0, false);
    const intptr_t re = f.e.Perform(QM_FIND, qfNoDialog | qfRegExpr, reinterpret_cast<intptr_t>("t(w)o"));
    // A regular expression search returns a pointer to its parser instead of an offset. The value
    // has to be checked against -1 before the cast below.
    ASSERT_NE(re, -1);
    const auto* parser = reinterpret_cast<const TREParser*>(re);
    EXPECT_EQ(parser->MatchStart(), 4);
    EXPECT_EQ(parser->SubExprText(1), "w");
    EXPECT_EQ(Marked(f.e), "one [two]^ one");
    EXPECT_EQ(f.e.FindDialog(), nullptr);
}

namespace {

// A dialog service that translates every text by putting a mark before it.
class TMarkingDialogs : public TScriptedDialogs {
public:
    std::string Translate(const std::string& text) override { return "~" + text; }
};

} // namespace

TEST(QuillopaneFind, TheDialogsTextsGoThroughTheTranslator)
{
    Finder f("text");
    TMarkingDialogs dialogs; // over the finder's own
    f.e.Perform(QM_REPLACEDIALOG, 0, 0);
    QDialog* replace = f.e.ReplaceDialog();
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->windowTitle(), QString("~Replace"));
    // The "&" that marks the shortcut letter is part of the text given to the translator, so a
    // translation can choose its own.
    EXPECT_EQ(replace->findChild<QPushButton*>("ReplaceAll")->text(), QString("~Replace &All"));
    EXPECT_EQ(replace->findChild<QCheckBox*>("MatchCase")->text(), QString("~Match &case"));
    // Closed before the find message is sent, so the two dialogs do not meet in this test.
    replace->close();
    f.e.Perform(QM_FIND, 0, 0);
    QDialog* find = f.e.FindDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->windowTitle(), QString("~Find"));
    EXPECT_EQ(find->findChild<QRadioButton*>("Down")->text(), QString("~&Down"));
    EXPECT_EQ(find->findChild<QPushButton*>("FindNext")->text(), QString("~&Find Next"));
}
