// The mnemonics of menus built from data: free letters, word starts first, the scarcest caption first.
#include "platform/gui/menu_mnemonics.h"
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

QStringList Given(const QStringList& captions)
{
    QMenu menu;
    for (const QString& c : captions)
        c.isEmpty() ? (void)menu.addSeparator() : (void)menu.addAction(c);
    GiveFreeMnemonics(menu);
    QStringList out;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

TEST(MenuMnemonics, FreeLettersWordStartsFirstAndTheScarcestCaptionFirst)
{
    struct Case {
        QStringList In, Out;
    };
    const Case cases[] = {
        // Word starts and inner capitals before other letters; a taken letter is passed over.
        {{"&Cascade", "Colors", "Plain text"}, {"&Cascade", "C&olors", "&Plain text"}},
        {{"TagButtons", "TagInspector", "TagList"}, {"Tag&Buttons", "Tag&Inspector", "&TagList"}},
        // A caption of few free letters chooses before a long one takes them.
        {{"Tags and lists", "Tag"}, {"Tags &and lists", "&Tag"}},
        // A shown "&" is no mnemonic and is kept; separators are passed over.
        {{"Salt && Pepper", "", "Sauce"}, {"Salt && &Pepper", "&Sauce"}},
        // Nothing left: the caption stays as it is.
        {{"&ab", "&b", "a&c", "ab"}, {"&ab", "&b", "a&c", "ab"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Given(c.In), c.Out) << c.In.join('|').toStdString();
}

TEST(MenuMnemonics, NumberedEntriesDoubleTheirAmpersands)
{
    EXPECT_EQ(NumberedCaption(0, "/site/a&b.html"), "&1 /site/a&&b.html");
    EXPECT_EQ(NumberedCaption(9, "x"), "&0 x");
    EXPECT_EQ(NumberedCaption(35, "x"), "&Z x");
    EXPECT_EQ(NumberedCaption(36, "x"), "x");
    EXPECT_EQ(MnemonicOf("Save a&ll"), QChar('l'));
    EXPECT_EQ(MnemonicOf("Salt && Pepper"), QChar());
}

} // namespace
