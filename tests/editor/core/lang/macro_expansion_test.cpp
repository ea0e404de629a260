#include "editor/core/lang/macro_keywords.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/text_store.h"
#include "tests/editor/core/lang/langset_support.h"
#include <gtest/gtest.h>

namespace {

// A view that serves its settings and records pick-list requests.
class ExpandView : public langset::SelectionView, public TMacroPickListHost {
public:
    TQP_Settings Settings_;
    int OpenedAt = -2;
    int Opened = 0;
    bool AllowReplace = true;

    int32_t DisplayColumn(int32_t position) const override { return Settings_.DisplayColumn(Store(), position); }
    void AutoReplaceEvent(TCustomEdStream&, bool& allowed, std::string&, const std::string&) override
    {
        if (!AllowReplace)
            allowed = false;
    }
    std::unique_ptr<TMacroPickList> CreateMacroPickList(TMacroKeywords&) override
    {
        struct List : TMacroPickList {
            ExpandView* View;
            explicit List(ExpandView* v) : View(v) {}
            void Open(int selected) override
            {
                View->OpenedAt = selected;
                ++View->Opened;
            }
        };
        return std::make_unique<List>(this);
    }
};

struct TemplateCase {
    const char* Before; // "^" is the caret
    const char* After;
    bool Expanded;
};

TEST(TemplateExpansion, NameBeforeTheCaretIndentAndCaretMarker)
{
    const TemplateCase cases[] = {
        {"foreach^", "foreach ($|) {\r}", true},
        {"xfor^", "xfor (|;;) {\r   \r }", true},                  // the character before a name is not checked
        {"  for^ rest", "  for (|;;) {\r    \r  } rest", true},    // later lines indented to the name's column
        {"\tFOR^", "\tfor (|;;) {\r      \r    }", true},            // a TAB counts to its stop
        {"call(^)", "call(f(|)))", true},                           // a name need not be a word
        {"nothing^", "[nothing]", false},                           // no name: the pick list opens
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.Before);
        ExpandView view;
        TCodeTemplates& t = view.Settings_.Templates();
        t.AddTemplate("foreach", "", "foreach ($|) {\r\n}");
        t.AddTemplate("for", "", "for (|;;) {\n  \n}");
        t.AddTemplate("(", "", "(f(|))");
        t.SetEditor(&view);
        view.SetTextWithCaret(c.Before);
        uint16_t key = 'J';
        bool consumed = false;
        const bool expanded = t.HandleKey(view, key, consumed, ssCtrl);
        EXPECT_EQ(expanded, c.Expanded);
        EXPECT_TRUE(consumed);
        EXPECT_EQ(view.Opened, c.Expanded ? 0 : 1);
        std::string after = view.TextWithCaret();
        if (c.Expanded) {
            // The expected texts show the marker; the store holds the caret there instead.
            std::string expected = c.After;
            if (expected.find('|') != std::string::npos)
                expected.replace(expected.find('|'), 1, "^");
            EXPECT_EQ(after, expected);
        } else {
            EXPECT_EQ(after, c.After);
        }
    }
}

TEST(TemplateExpansion, OtherKeysAreLeftAlone)
{
    ExpandView view;
    TCodeTemplates& t = view.Settings_.Templates();
    t.AddTemplate("for", "", "for");
    t.SetEditor(&view);
    view.SetTextWithCaret("for^");
    uint16_t key = 'J';
    bool consumed = false;
    EXPECT_FALSE(t.HandleKey(view, key, consumed, 0));
    EXPECT_FALSE(t.HandleKey(view, key, consumed, ssCtrl | ssShift));
    t.HotKeyEnabled = false;
    EXPECT_FALSE(t.HandleKey(view, key, consumed, ssCtrl));
    EXPECT_FALSE(consumed);
    EXPECT_EQ(view.TextWithCaret(), "for^");
}

TEST(TemplatePickList, OpensWithThePrefixSelectedAndExpandsTheChoice)
{
    ExpandView view;
    TCodeTemplates& t = view.Settings_.Templates();
    t.AddTemplate("alpha", "", "A");
    t.AddTemplate("while", "", "while (|)");
    t.AddTemplate("wend", "", "W");
    t.SetEditor(&view);
    view.SetTextWithCaret("x hil^");
    uint16_t key = 'J';
    bool consumed = false;
    EXPECT_FALSE(t.HandleKey(view, key, consumed, ssCtrl));
    EXPECT_TRUE(consumed);
    EXPECT_EQ(view.Opened, 1);
    EXPECT_EQ(t.TypedPrefix(), "hil");
    EXPECT_EQ(t.Entry(view.OpenedAt).Name, "while"); // the first name containing the prefix
    EXPECT_EQ(view.TextWithCaret(), "x [hil]");

    // The prefix is part of "while": it is replaced.
    t.ExpandChosen(view.OpenedAt);
    EXPECT_EQ(view.TextWithCaret(), "x while (^)");

    // A choice that does not contain the prefix goes after it.
    view.SetTextWithCaret("hil^");
    t.HandleKey(view, key, consumed, ssCtrl);
    EXPECT_EQ(view.Opened, 2);
    t.ExpandChosen(0);
    EXPECT_EQ(view.TextWithCaret(), "hilA^");

    // Leaving the list collapses the selection to its end.
    view.SetTextWithCaret("we^");
    t.HandleKey(view, key, consumed, ssCtrl);
    EXPECT_EQ(view.TextWithCaret(), "[we]");
    t.PickListClosed();
    EXPECT_EQ(view.TextWithCaret(), "we^");
}

TEST(TemplatePickList, IncrementalSearch)
{
    TCodeTemplates t;
    for (const char* n : {"alpha", "beta", "bool", "break"})
        t.AddTemplate(n, "", "");
    EXPECT_EQ(t.IncrementalSearch('b'), 1);
    EXPECT_EQ(t.IncrementalSearch('R'), 3);  // "br"
    EXPECT_EQ(t.IncrementalSearch('a'), 0);  // "bra" matches nothing: "a" alone
    EXPECT_EQ(t.IncrementalSearch('z'), -1);
}

struct ReplaceCase {
    const char* Before;
    uint16_t Key;
    const char* After;
};

TEST(AutoReplace, ReplacesAWordAtAnActivationKey)
{
    const ReplaceCase cases[] = {
        {"teh^", VK_SPACE, "the^"},
        {"a teh^", VK_OEM_PERIOD, "a the^"},
        {"xteh^", VK_SPACE, "xteh^"},       // the replacement begins with a letter, after a letter
        {"teh^x", VK_SPACE, "teh^x"},       // a word goes on after the caret
        {"-> ^", VK_SPACE, "-> ^"},
        {"TEH^", VK_SPACE, "the^"},
        {"(c^", VK_SPACE, "(\xC2\xA9^"},
        {"teh^", 'A', "teh^"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.Before);
        ExpandView view;
        TAutoReplace& ar = view.Settings_.AutoReplace();
        ar.AddReplacement("teh", "the");
        ar.AddReplacement("c", "\xC2\xA9");
        ar.SetEditor(&view);
        view.SetTextWithCaret(c.Before);
        uint16_t key = c.Key;
        bool consumed = false;
        ar.HandleKey(view, key, consumed, 0);
        EXPECT_FALSE(consumed); // the key is still typed
        EXPECT_EQ(view.TextWithCaret(), c.After);
        EXPECT_EQ(view.Opened, 0);
    }
}

TEST(AutoReplace, TheEditorMayRefuse)
{
    ExpandView view;
    view.AllowReplace = false;
    TAutoReplace& ar = view.Settings_.AutoReplace();
    ar.AddReplacement("teh", "the");
    ar.SetEditor(&view);
    view.SetTextWithCaret("teh^");
    uint16_t key = VK_SPACE;
    bool consumed = false;
    ar.HandleKey(view, key, consumed, 0);
    EXPECT_EQ(view.TextWithCaret(), "teh^");
}

} // namespace
