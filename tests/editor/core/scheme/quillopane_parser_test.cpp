/*
 * Exercises a scheme's life around tokenizing: compiling from a file or a stream, copying and
 * clearing its tables, and the two-way link with its editors. The checks look at two outcomes:
 * what the settings and tables then give, mostly through token strings with one digit per
 * character, and which calls reach an attached view. An editor and a scheme may be destroyed in
 * either order, so several tests fix who drops whom from which list.
 */
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "editor/core/text/ed_stream.h"
#include "test_support.h"
#include "tests/editor/core/scheme/scheme_test_support.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <stdexcept>

using namespace schemetest;

namespace {

// An editor that records what its schemes ask of it.
class RecordingView : public TPlainStoreView {
public:
    int reapplied = 0;
    int relaid = 0;
    std::vector<TEditorUser*> freed;
    std::function<void()> onReapply;
    void ReapplyScheme() override
    {
        // Counted before the hook runs, so a call whose hook throws is still recorded.
        ++reapplied;
        if (onReapply)
            onReapply();
    }
    void Relayout() override { ++relaid; }
    // Only the address is kept, for comparison; the scheme is on its way out and must not be used
    // through it later.
    void SchemeFreed(TEditorUser* scheme) override { freed.push_back(scheme); }
};

// A second concrete scheme class, there to be refused by Assign; its ClassName ends up in the
// error text.
class OtherParser : public TCustomQuillopaneParser {
public:
    const char* ClassName() const override { return "TOtherParser"; }
    int32_t NextToken(TQuillopaneView*, TEdStream&, int32_t&) override { return 0; }
    void ResetState(uint8_t) override {}
    bool ModifyProperties() override { return false; }
    void Notification(TQuillopaneView*) override {}
};

// Gives 1 to "if" before a non-letter, 2 to a quoted string and 3 to a number. The language name
// "Demo" shows whether a compilation took place.
const char kScheme[] = "%%language name = 'Demo'\r"
                       "%%words 'if' '[^a-z]' 1\r"
                       "%%handlers 2 '[^\"]' ? '\"' 1\r"
                       "%%tokens 2 '\"' '[^\"]' ? '\"' 1  3 __STD_NUMBER\r"
                       "%%map 1 1 %%effects 1 [fsBold] clRed clWhite\r";

} // namespace

TEST(QuillopaneParser, CompileScriptReadsTheNamedFileAndIncludesBesideIt)
{
    bmtest::TempDir dir;
    std::filesystem::create_directory(dir.path() / "lib");
    bmtest::WriteFileBytes(dir.file("lib/words.inc"), "%%words 'then' '' 4\n");
    bmtest::WriteFileBytes(dir.file("lib/demo.scm"), std::string(kScheme) + "#include \"words.inc\"\n");
    // Quoted includes are found beside the script, whatever the working folder is.
    const auto cwd = std::filesystem::current_path();
    // The include lies in lib, not in this folder, so a lookup relative to the working folder
    // would not find it.
    std::filesystem::current_path(dir.path());
    TQuillopaneParser parser;
    RecordingView view;
    parser.AttachEditor(&view);
    parser.SetScript(dir.file("lib/demo.scm"));
    EXPECT_EQ(parser.Settings().LanguageName(), "<Custom language>") << "setting Script at run time compiles nothing";
    parser.CompileScript();
    std::filesystem::current_path(cwd);
    EXPECT_EQ(parser.Settings().LanguageName(), "Demo");
    // "if" gives 11, "then" from the include gives 4444, "12" gives 33, and each blank gives 0.
    EXPECT_EQ(Tokens(parser, "if then 12"), "1104444033");
    EXPECT_EQ(view.reapplied, 1);

    // A name that does not exist changes nothing and raises nothing.
    parser.SetScript(dir.file("missing.scm"));
    EXPECT_NO_THROW(parser.CompileScript());
    EXPECT_EQ(parser.Settings().LanguageName(), "Demo");
    parser.SetScript(std::string());
    EXPECT_NO_THROW(parser.CompileScript());
    // Still 1: neither the missing file nor the empty name refreshed the editors.
    EXPECT_EQ(view.reapplied, 1);
}

TEST(QuillopaneParser, SetScriptCompilesInDesignModeOnly)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("demo.scm"), kScheme);
    TQuillopaneParser parser;
    // The loading flag outweighs the design flag: the name is stored, but nothing is compiled yet.
    parser.ComponentState = csDesigning | csLoading;
    parser.SetScript(dir.file("demo.scm"));
    EXPECT_EQ(parser.Settings().LanguageName(), "<Custom language>");
    parser.ComponentState = csDesigning;
    // The same name is set again, so the setter must not return early when the name is unchanged.
    parser.SetScript(dir.file("demo.scm"));
    EXPECT_EQ(parser.Settings().LanguageName(), "Demo");
}

TEST(QuillopaneParser, LoadedCompilesWhenAskedAndRefreshes)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("demo.scm"), kScheme);
    TQuillopaneParser parser;
    RecordingView view;
    parser.ComponentState = csLoading;
    parser.AttachEditor(&view);
    parser.SetScript(dir.file("demo.scm"));
    parser.RefreshEditors();
    EXPECT_EQ(view.reapplied, 0) << "no refresh while loading";
    // The name was set while loading and is still uncompiled; with this flag on, Loaded does the
    // compiling.
    parser.AutoScriptUpdate = true;
    parser.Loaded();
    EXPECT_EQ(parser.Settings().LanguageName(), "Demo");
    EXPECT_GE(view.reapplied, 1);
}

TEST(QuillopaneParser, AFailedCompilationKeepsWhatItFilled)
{
    TQuillopaneParser parser;
    // The first two statements are complete before the third one fails, so the name and the
    // keyword are already in the tables.
    TMemoryStream ms(std::string("%%language name = 'Half'\r%%words 'if' '' 1\r%%map 1 nonsense"));
    EXPECT_THROW(parser.CompileFromStream(ms, std::string()), EQLP_COMP_ERROR);
    EXPECT_EQ(parser.Settings().LanguageName(), "Half");
    EXPECT_EQ(Tokens(parser, "if"), "11");
    // The next compilation starts from cleared tables.
    TMemoryStream empty(std::string(""));
    parser.CompileFromStream(empty, std::string());
    EXPECT_EQ(parser.Settings().LanguageName(), "<Custom language>");
    EXPECT_EQ(Tokens(parser, "if"), "00");
}

TEST(QuillopaneParser, AssignCopiesTablesAndSettingsButNotTheScript)
{
    // Groups registered in an order that a plain copy of the keyword table would not reproduce.
    auto source = Compile("%%handlers 2 '[^\"]' ? '\"' 1 %%words 'x' '[0-9]' 2 %%tokens 3 'q' '[a-c]' '' 0\r"
                          "%%language name = 'Src' %%map 2 5");
    source->SetScript("/somewhere/src.scm");
    source->Name = "Source";
    TQuillopaneParser copy;
    copy.Name = "Copy";
    copy.Assign(*source);
    EXPECT_EQ(copy.Script(), "");
    EXPECT_EQ(copy.Name, "Copy");
    EXPECT_EQ(copy.Settings().LanguageName(), "Src");
    EXPECT_EQ(copy.Settings().GetStyleIndex(2), 5);
    const std::string text = "x1ab\" qab qd x";
    EXPECT_EQ(Tokens(copy, text), Tokens(*source, text));
    // "x" before a digit starts token 2, whose handler runs through the quote: 22222. "qa" gives
    // 33 and leaves "b" at 0. "q" before "d" and the last "x", with no digit after it, give 0. The
    // literal keeps source and copy from agreeing on a wrong result.
    EXPECT_EQ(Tokens(copy, text), "22222033000000");

    OtherParser other;
    try {
        copy.Assign(other);
        FAIL();
    } catch (const EQuillopane& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TOtherParser to TQuillopaneParser");
    }
}

TEST(QuillopaneParser, ClearEmptiesEverything)
{
    // Start and anchor states get values other than the default {0}, so that their reset can be
    // seen.
    auto p = Compile(std::string(kScheme) + "%%language startstate = [3] anchor = [2]");
    p->Clear();
    EXPECT_EQ(p->Settings().LanguageName(), "<Custom language>");
    EXPECT_EQ(p->Tables().StartSet, TStateSet{0});
    EXPECT_EQ(p->Tables().AnchorSet, TStateSet{0});
    EXPECT_FALSE(p->Tables().Handlers[2]);
    EXPECT_EQ(Tokens(*p, "if \"a\""), "000000");
}

TEST(QuillopaneParser, EditorsAttachOnceAndDetach)
{
    TQuillopaneParser parser;
    RecordingView a, b;
    parser.AttachEditor(&a);
    parser.AttachEditor(&a);
    parser.AttachEditor(&b);
    EXPECT_EQ(parser.Editors().size(), 2u);
    parser.RelayoutEditors();
    // One call although the view was attached twice: it is listed once. The second detach below is
    // likewise harmless.
    EXPECT_EQ(a.relaid, 1);
    parser.DetachEditor(&a);
    parser.DetachEditor(&a);
    EXPECT_EQ(parser.Editors(), std::vector<TQuillopaneView*>{&b});
    parser.RefreshEditors();
    EXPECT_EQ(a.reapplied, 0);
    EXPECT_EQ(b.reapplied, 1);
}

TEST(QuillopaneParser, RefreshEditorsSwallowsOnlyTheGeneralErrorClass)
{
    TQuillopaneParser parser;
    RecordingView a, b, c;
    a.onReapply = [] { throw EQuillopane("bad"); };
    for (RecordingView* v : {&a, &b, &c})
        parser.AttachEditor(v);
    // An editor that detaches another while it refreshes does not upset the loop.
    b.onReapply = [&] { parser.DetachEditor(&c); };
    EXPECT_NO_THROW(parser.RefreshEditors());
    EXPECT_EQ(b.reapplied, 1);
    EXPECT_EQ(c.reapplied, 0);
    // An exception outside the EQuillopane family must reach the caller.
    a.onReapply = [] { throw std::logic_error("other"); };
    EXPECT_THROW(parser.RefreshEditors(), std::logic_error);
    TQuillopaneParser lonely;
    EXPECT_NO_THROW(lonely.RefreshEditors());
}

TEST(QuillopaneParser, DestroyedEditorsLeaveAndDestroyedSchemesTellTheirEditors)
{
    auto parser = std::make_unique<TQuillopaneParser>();
    auto gone = std::make_unique<RecordingView>();
    RecordingView stays;
    parser->AttachEditor(gone.get());
    parser->AttachEditor(&stays);
    // The dying view removes itself from the scheme's list; otherwise the refresh below would call
    // a destroyed object.
    gone.reset();
    EXPECT_EQ(parser->Editors(), std::vector<TQuillopaneView*>{&stays});
    parser->RefreshEditors();
    EXPECT_EQ(stays.reapplied, 1);

    // NextToken attaches an editor it does not know, and that one leaves when it goes too.
    auto reader = std::make_unique<RecordingView>();
    reader->SetRawText("ab");
    auto stream = CreateEdStreamAt(reader.get(), 0);
    int32_t length = 0;
    parser->NextToken(reader.get(), *stream, length);
    EXPECT_EQ(parser->Editors().size(), 2u);
    EXPECT_EQ(parser->CurrentEditor(), reader.get());
    // The stream was created over the reader's text, so it goes before the reader does.
    stream.reset();
    reader.reset();
    EXPECT_EQ(parser->Editors(), std::vector<TQuillopaneView*>{&stays});
    // The scheme remembers the last editor it read for, and that pointer must be cleared along
    // with the list entry.
    EXPECT_EQ(parser->CurrentEditor(), nullptr);

    TQuillopaneParser* raw = parser.get();
    // Reset by hand because stays, declared later, would otherwise be destroyed first.
    parser.reset();
    EXPECT_EQ(stays.freed, std::vector<TEditorUser*>{raw});
    // stays is destroyed after the scheme: it must not reach it.
}

TEST(QuillopaneParser, ModifyPropertiesCallsTheEvent)
{
    TQuillopaneParser parser;
    // The result tells whether a handler is set; the handler itself returns nothing.
    EXPECT_FALSE(parser.ModifyProperties());
    int calls = 0;
    parser.OnModifyProperties = [&](TCustomQuillopaneParser&) { ++calls; };
    EXPECT_TRUE(parser.ModifyProperties());
    EXPECT_EQ(calls, 1);
}
