/*
 * Checks the binary form of a compiled scheme: a version word, the body size and a compressed
 * container around the settings, keyword and table blocks. Schemes are compiled from scripts,
 * saved to memory, loaded into a fresh parser and compared by their bytes and by the tokens both
 * give for one sample text. Other tests build streams by hand to cover older versions and damaged
 * data, where a failed load must leave the target parser as it was. The last group covers the
 * parser's own style string calls, the refresh of attached editors and saving to the registry.
 */
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/base/registry_store.h"
#include "editor/core/compress/compressor.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/scheme/compiled_tables.h"
#include "platform/dialog_service.h"
#include "platform/safe_file.h"
#include "platform/stream_io.h"
#include "tests/editor/core/scheme/scheme_test_support.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace {

using schemetest::Compile;
using schemetest::Tokens;

// Ends in a slash so that file names can be appended directly.
const std::string kData = BM_TEST_DATA "/";

std::string Saved(TQuillopaneParser& p)
{
    TMemoryStream ms;
    p.SaveToStream(ms);
    return ms.DataString();
}

std::unique_ptr<TQuillopaneParser> Loaded(const std::string& bytes)
{
    auto p = std::make_unique<TQuillopaneParser>();
    p->Name = "Loaded";
    TMemoryStream ms(bytes);
    p->LoadFromStream(ms);
    return p;
}

// Turns the outcome of a load into text, with "no error" for success, so that tests can compare
// messages or prefixes. Only the Exception family is caught; anything else fails the test by
// itself.
std::string LoadError(TQuillopaneParser& p, const std::string& bytes)
{
    TMemoryStream ms(bytes);
    try {
        p.LoadFromStream(ms);
    } catch (const Exception& e) {
        return e.what();
    }
    return "no error";
}

std::unique_ptr<TQuillopaneParser> CompileFile(const std::string& path)
{
    auto p = std::make_unique<TQuillopaneParser>();
    p->SetScript(path);
    p->CompileScript();
    return p;
}

// Texts that reach every part of the fixtures: the HTML sample, plain words, numbers, brackets.
std::string SampleText()
{
    // The text mixes several languages and need not be valid in any one of them. Tests compare the
    // tokens of two parsers on it and so need no expected tokens of their own.
    return ReadWholeFile(kData + "sample.html") +
           "begin x End \"str\" -- comment\n12; $abc->a ($b, 1.5e3)\nbegin abc End if(x(y)) 'q'\n"
           "<?php /** @param int $x */ function f($x) { return \"a{$x}\" . 'b' . 0x1F; } // c ?>\n"
           "body { color: #fff; margin: 0 } /* c */ SELECT a, 'b' FROM t WHERE x = 1; -- c\n"
           "<?php $h = <<<EOT\n  a; $x\n  EOT;\n$n = <<<'N'\nN\n. 1e-5; ?>\nx = `a${`b${c}`}` / /r/g + 1.5E+3;\n";
}

// The test fixtures and the program's own schemes.
std::vector<std::string> SchemeFixtures()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kData))
        if (entry.path().extension() == ".scm")
            files.push_back(entry.path().string());
    const std::filesystem::path lib = std::filesystem::path(BM_SOURCE_DIR) / "lib/syntax";
    // The iterator constructor throws when the directory does not exist, so the program's own
    // schemes are added only if they are there.
    if (std::filesystem::is_directory(lib))
        for (const auto& entry : std::filesystem::directory_iterator(lib))
            if (entry.path().extension() == ".syn")
                files.push_back(entry.path().string());
    // Directory iteration has no defined order; sorting makes the runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string Word(uint16_t v)
{
    TMemoryStream ms;
    StreamWriteWord(ms, v);
    return ms.DataString();
}

std::string Integer(int32_t v)
{
    TMemoryStream ms;
    StreamWriteInteger(ms, v);
    return ms.DataString();
}

// The stored form of a body written by hand: version word, size, KH container.
std::string Container(uint16_t version, const std::string& body)
{
    // The size passed in front is that of the uncompressed body, the same number the container
    // holds again inside. Tests that want a mismatch have to alter the finished bytes.
    TMemoryStream in(body), out;
    CompressStream(in, out, cmKH);
    return Word(version) + Integer(int32_t(body.size())) + out.DataString();
}

std::string Body(TQuillopaneParser& p)
{
    TMemoryStream ms;
    // Goes through the real body writer without compression, so tests can cut or replace parts of
    // the result and wrap it again with Container.
    WriteSchemeBody(ms, p.Settings(), p.Keywords(), p.Tables());
    return ms.DataString();
}

std::string SettingsBytes(TQuillopaneParser& p, int32_t version)
{
    TMemoryStream ms;
    // The version is state of the parser's own settings. It is put back to the current one after
    // the write, otherwise later direct saves of these settings would use the older layout.
    p.Settings().SetStreamVersion(version);
    p.Settings().SaveToStream(ms);
    p.Settings().SetStreamVersion(TQP_Settings::kCurrentStreamVersion);
    return ms.DataString();
}

// The length of the settings and keyword blocks at the start of a body.
size_t HeadLength(TQuillopaneParser& p, int32_t settingsVersion)
{
    // The lengths of the two blocks are found by writing them again. The settings length depends
    // on the version, so the caller must pass the one the body was written with.
    TMemoryStream kw;
    p.Keywords().SaveToStream(kw);
    return SettingsBytes(p, settingsVersion).size() + size_t(kw.GetSize());
}

TEST(CompiledTables, EveryFixtureSavesLoadsAndSavesAlike)
{
    const std::vector<std::string> fixtures = SchemeFixtures();
    // Fails early when the fixture directory is wrong or empty; the loop below would otherwise
    // pass without testing anything.
    ASSERT_GE(fixtures.size(), 3u);
    const std::string text = SampleText();
    for (const std::string& file : fixtures) {
        SCOPED_TRACE(file);
        auto compiled = CompileFile(file);
        const std::string first = Saved(*compiled);
        auto loaded = Loaded(first);
        EXPECT_EQ(Saved(*loaded), first);
        EXPECT_EQ(Tokens(*loaded, text), Tokens(*compiled, text));
        EXPECT_EQ(loaded->CaseSensitive(), compiled->CaseSensitive());
        EXPECT_EQ(loaded->GetStyleString(), compiled->GetStyleString());
    }
}

TEST(CompiledTables, AStyleZeroMarkedUnusedStaysSo)
{
    auto p = CompileFile(kData + "tables.scm");
    // Both values are tried on the same parser, so a loader that forces the flag one way fails in
    // one of the two rounds. The changed colour shows that the entry is stored even when it is
    // marked unused.
    for (const bool used : {false, true}) {
        TQP_StyleEntry zero = p->Settings().GetTokenStyle(0);
        zero.Used = used;
        zero.ForeColor = 0x123456;
        p->Settings().SetTokenStyle(0, zero);
        const std::string first = Saved(*p);
        auto loaded = Loaded(first);
        EXPECT_EQ(loaded->Settings().GetTokenStyle(0).Used, used);
        EXPECT_EQ(loaded->Settings().GetTokenStyle(0).ForeColor, 0x123456);
        EXPECT_EQ(Saved(*loaded), first) << "used " << used;
    }
}

TEST(CompiledTables, OuterLayout)
{
    auto p = CompileFile(kData + "tables.scm");
    const std::string bytes = Saved(*p);
    const std::string body = Body(*p);
    // The version takes bytes 0 and 1, the size bytes 2 to 5, the container's magic bytes 6 to 9
    // and the container's own size bytes 10 to 13. Both sizes give the uncompressed length.
    EXPECT_EQ(bytes.substr(0, 2), Word(54));
    EXPECT_EQ(bytes.substr(2, 4), Integer(int32_t(body.size())));
    EXPECT_EQ(bytes.substr(6, 4), "WRZL");
    EXPECT_EQ(bytes.substr(10, 4), Integer(int32_t(body.size())));
    // The settings' stream version is back to its normal value after the write.
    EXPECT_EQ(p->Settings().StreamVersion(), TQP_Settings::kCurrentStreamVersion);
}

TEST(CompiledTables, TablesPartOfTheBody)
{
    auto p = Compile("%%handlers\r 1 'a' 'b' 1\r%%states 1 (+[2])\r");
    const std::string body = Body(*p);
    // Skips settings and keywords, so the comparison starts at the handler count.
    const std::string tail = body.substr(HeadLength(*p, 54));
    auto set = [](std::initializer_list<int> members) {
        TMemoryStream ms;
        StreamWriteStateSet(ms, TStateSet(members));
        return ms.DataString();
    };
    // A group is written by its content and not by an id: a 32-byte set, an integer and a flag
    // byte, 37 bytes together.
    auto group = [&](char c) { return set({c}) + Integer(0) + std::string(1, '\0'); };
    // Zero bytes are written as std::string(1, '\0') because a plain "\0" literal would convert to
    // an empty string and shift all that follows.
    const std::string expected =
        // handlers: one, token 1: body (no "?", group a, a group), end (include, one group b)
        Integer(1) + "\x01" + std::string(1, '\0') + group('a') + std::string(1, '\0') + "\x01" + std::string(1, '\0') +
        "\x01" + group('b') +
        // no default tokens; no context sets other than the start set
        Integer(0) + Integer(0) +
        // state record of token 1: valid {0}, add {2}, remove {}, no container, a change, no push or pop
        Integer(1) + "\x01" + set({0}) + set({2}) + set({}) + std::string(3, '\0') +
        // no per-state tables; anchor, bound and start sets; no custom parse; no trigger contexts
        Integer(0) + set({0}) + set({}) + set({0}) + std::string(1, '\0') + Word(0);
    EXPECT_EQ(tail, expected);
}

TEST(CompiledTables, CaseSensitiveWithoutKeywordsSurvives)
{
    auto p = Compile("%%language case = 1\r%%tokens 1 'a' '' ? '' 0\r");
    ASSERT_TRUE(p->CaseSensitive());
    // With no keywords in the scheme, the case setting cannot be inferred from a keyword table and
    // has to be stored for itself.
    ASSERT_TRUE(p->Keywords().IsEmpty());
    auto loaded = Loaded(Saved(*p));
    EXPECT_TRUE(loaded->CaseSensitive());
    auto copy = std::make_unique<TQuillopaneParser>();
    // The setting must also pass from a loaded parser to another through Assign, not only through
    // a stream.
    copy->Assign(*loaded);
    EXPECT_TRUE(copy->CaseSensitive());
}

// The case setting holds for the whole script, also for words and keyword tables before it: compiled
// and loaded tables match keywords alike, with regard to case.
TEST(CompiledTables, CaseSetAfterTheWordsHoldsForThem)
{
    for (const char* caseValue : {"1", "0"}) {
        SCOPED_TRACE(caseValue);
        auto p = Compile(std::string("%%words 'If' '' 1 'tHen' '' 2\r%%kwTables forstate [] endswith '' (3 is 'Else')\r"
                                     "%%language case = ") + caseValue + "\r%%tokens 4 __STD_IDENTIFIER\r");
        const std::string text = "If if IF tHen then Else else ELSE\r";
        auto loaded = Loaded(Saved(*p));
        EXPECT_EQ(Tokens(*loaded, text), Tokens(*p, text));
        // One digit stands for the token of one character, with 0 for spaces and the line end.
        // With case 1 only the exact "If" gives 11, while "if" and "IF" fall to the identifier
        // token 44; with case 0 all three give 11.
        EXPECT_EQ(Tokens(*p, text), caseValue[0] == '1' ? "1104404402222044440333304444044440"
                                                        : "1101101102222022220333303333033330");
    }
}

TEST(CompiledTables, CustomParseAndRecogniserBodiesSurvive)
{
    auto p = Compile("%%handlers\r 5 match (7) ?\r 6 '[0-9]' match (9) 1\r%%tokens 4 __STD_IDENTIFIER\r");
    auto loaded = Loaded(Saved(*p));
    EXPECT_TRUE(loaded->UsesCustomParse());
    ASSERT_TRUE(loaded->Tables().Handlers[5]);
    EXPECT_EQ(*loaded->Tables().Handlers[5], *p->Tables().Handlers[5]);
    // Group ids may differ between the two registries; the groups they name do not.
    const THandlerRecord& h = *loaded->Tables().Handlers[6];
    EXPECT_TRUE(h.End.NotGroup && h.End.Custom && h.End.Include);
    EXPECT_EQ(h.End.Value, 9);
    // The group is looked up through the loaded parser's own registry and tested for a member of
    // '[0-9]'.
    EXPECT_TRUE(loaded->Keywords().Groups().Get(h.Body.Group).Contains('5'));
    // The default tokens are indexed by the character a token starts with; 'x' stands here for a
    // letter that begins an identifier.
    const TTokenRecord& t = *loaded->Tables().DefaultTokens['x'];
    EXPECT_TRUE(t.Start.NotGroup);
    EXPECT_EQ(t.Start.Value, 10);
}

TEST(CompiledTables, ContextSetsEqualToTheStartSetAreLeftOut)
{
    // Context 4 has the same set as the start state, [3], while context 5 differs with [1]. Only
    // the second needs to be stored.
    auto p = Compile("%%language startstate = [3] contextstates = (4 [3]), (5 [1])\r");
    auto loaded = Loaded(Saved(*p));
    EXPECT_TRUE(loaded->Tables().ContextStates[4].IsEmpty());
    EXPECT_TRUE(loaded->Tables().ContextStates[6].IsEmpty());
    EXPECT_EQ(loaded->Tables().ContextStates[5], TStateSet{1});
    // An empty context set falls back to the start set, so context 4 still begins in state 3 after
    // loading.
    loaded->ResetState(4);
    EXPECT_EQ(loaded->CurrentStates(), TStateSet{3});
}

TEST(CompiledTables, TriggerRecordKeepsItsTokensWithTheFirstStates)
{
    auto p = Compile("%%TriggerContexts\r on 20 seekto (7 [3]), (4 5 [5..6]), (9)\r");
    auto loaded = Loaded(Saved(*p));
    ASSERT_TRUE(loaded->Tables().Triggers[20]);
    const TTriggerRecord& r = *loaded->Tables().Triggers[20];
    EXPECT_EQ(r.Tokens, (TStateSet{4, 5, 7, 9}));
    // The stored record has one token set and one state set, so separate states per token do not
    // survive. The lowest token is 4 with [5..6], and those states are given to 7 and 9 as well,
    // in place of the [3] written for 7.
    const TStateSet lowest = TStateSet{5, 6};
    for (int v : {4, 5, 7, 9})
        EXPECT_EQ(r.States[size_t(v)], lowest) << v;
    EXPECT_TRUE(r.States[3].IsEmpty());
}

TEST(CompiledTables, PerStateTablesAndEqualGroups)
{
    auto p = CompileFile(kData + "tables.scm");
    auto loaded = Loaded(Saved(*p));
    EXPECT_FALSE(loaded->Tables().NoStateTables);
    EXPECT_EQ(loaded->Tables().StatesWithTables, TStateSet{2});
    // Groups are written out in full wherever they are used, so the loader has to recognise equal
    // ones; otherwise the count would grow.
    EXPECT_EQ(loaded->Keywords().Groups().Count(), p->Keywords().Groups().Count());
    // Without per-state tables the count is written as 0.
    auto none = Compile("%%tokens 1 'a' '' ? '' 0\r");
    ASSERT_TRUE(none->Tables().NoStateTables);
    EXPECT_TRUE(Loaded(Saved(*none))->Tables().NoStateTables);
}

TEST(CompiledTables, OlderVersionsRead)
{
    auto p = CompileFile(kData + "tables.scm");
    const std::string text = SampleText();
    const std::string body54 = Body(*p);
    // A version-53 body ends before the trigger contexts (here: a count and one record).
    ASSERT_TRUE(p->HasTriggerContexts());
    // Takes 67 bytes off the end: a count word of 2, a token byte, and two sets of 32 bytes for
    // the tokens and the states.
    const std::string body53 = body54.substr(0, body54.size() - (2 + 1 + 64));
    auto v53 = Loaded(Container(53, body53));
    EXPECT_FALSE(v53->HasTriggerContexts());
    EXPECT_EQ(Tokens(*v53, text), Tokens(*p, text));

    // Version 50 has settings without the gutter font and the capitalisations, 51 without the latter.
    for (uint16_t version : {50, 51}) {
        SCOPED_TRACE(version);
        // Swaps only the settings block at the front for one in the older layout; keywords and
        // tables stay as they are. The part to drop is measured with version 54 because body53
        // still starts with settings of that version.
        const std::string body = SettingsBytes(*p, version) + body53.substr(SettingsBytes(*p, 54).size());
        auto old = Loaded(Container(version, body));
        // Version 50 has no gutter font, so the loaded scheme must show the default one; from
        // version 51 on it is the font of the source.
        EXPECT_EQ(old->Settings().GutterFont(), version == 50 ? TQP_Settings().GutterFont() : p->Settings().GutterFont());
        EXPECT_EQ(old->Settings().GetCapitalisation(1), 0);
        EXPECT_EQ(old->Settings().LanguageName(), "Tables fixture");
        EXPECT_EQ(Tokens(*old, text), Tokens(*p, text));
    }

    // A later version is read as 54, and whatever it added after the body is passed over.
    auto later = Loaded(Container(60, body54 + "more"));
    EXPECT_TRUE(later->HasTriggerContexts());
}

// Stands in for the dialog service so that a message is recorded and answered with OK at once,
// without a window that would block the test.
class TRecordingDialogs : public TDialogService {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) override
    {
        texts.push_back(text);
        lastType = type;
        lastButtons = buttons;
        return mrOk;
    }
    void ShowMessage(const std::string& text) override { texts.push_back(text); }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    std::vector<std::string> texts;
    TMsgDlgType lastType = mtCustom;
    TMsgDlgButtons lastButtons = 0;
};

TEST(CompiledTables, Version49IsRefusedAndTheSchemeStays)
{
    auto p = CompileFile(kData + "tables.scm");
    p->Name = "Tables";
    const std::string before = Saved(*p);
    // A version word and a zero size are enough, as the load is refused on the version and does
    // not need a body.
    const std::string old = Word(49) + Integer(0);
    const std::string message = "Tables: The stored data was saved by a different version of TQuillopaneParser\n"
                                "The script must be recompiled to update it\n"
                                "Expected version was 54 read version was 49";

    TRecordingDialogs dialogs;
    TDialogService* previous = SetDialogService(&dialogs);
    EXPECT_EQ(LoadError(*p, old), "no error");
    // The previous service is restored before the first ASSERT, which would leave the function on
    // failure and keep the global service pointing at a local object.
    SetDialogService(previous);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0], message);
    EXPECT_EQ(dialogs.lastType, mtInformation);
    EXPECT_EQ(dialogs.lastButtons, Btn(mbOK));
    EXPECT_EQ(Saved(*p), before);

    int calls = 0;
    // With a handler set, the mismatch goes to the handler and the load still returns without an
    // exception.
    p->OnParserVersionError = [&](TCustomQuillopaneParser& sender, uint16_t encountered, uint16_t expected) {
        ++calls;
        EXPECT_EQ(&sender, p.get());
        EXPECT_EQ(encountered, 49);
        EXPECT_EQ(expected, 54);
    };
    EXPECT_EQ(LoadError(*p, old), "no error");
    EXPECT_EQ(calls, 1);

    // While the component is loading, the mismatch is raised as an exception. The handler is still
    // attached, and the unchanged call count below shows that it is passed over.
    p->ComponentState |= csLoading;
    TMemoryStream ms(old);
    try {
        p->LoadFromStream(ms);
        ADD_FAILURE() << "no error while loading";
    } catch (const EQuillopaneParserError& e) {
        EXPECT_EQ(e.what(), message);
    }
    p->ComponentState &= ~unsigned(csLoading);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Saved(*p), before);
}

TEST(CompiledTables, DamagedStreamsRaiseAndLeaveTheScheme)
{
    auto source = CompileFile(kData + "tables.scm");
    const std::string good = Saved(*source);
    auto target = CompileFile(kData + "html.scm");
    target->Name = "Html";
    const std::string before = Saved(*target);
    const std::string text = SampleText();
    const std::string tokens = Tokens(*target, text);

    // Every cut of the stream fails; the shortest in the stream reader, the rest with the name in front.
    EXPECT_EQ(LoadError(*target, good.substr(0, 1)), "Stream read error");
    for (size_t n = 2; n < good.size(); ++n) {
        std::string error = LoadError(*target, good.substr(0, n));
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. ASSERT ends the loop at the first bad length and avoids one failure for each
        // remaining cut.
        ASSERT_EQ(error.rfind("Html: ", 0), 0u) << n << " " << error;
    }
    const std::string body = Body(*source);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string otherSize = good;
    otherSize[2] = char(otherSize[2] + 1);
    std::string badMagic = good;
    badMagic[6] = 'X';
    // In the end-group case the 39 zero bytes are a flag, an empty group of 37 bytes and another
    // flag, which complete the handler's body. Two more flags follow, then the group count 5, one
    // above the limit. The case after it claims 257 handlers, one more than the 256 a token byte
    // can number.
    const Case cases[] = {
        {"outer size differs from the container's", otherSize},
        {"negative size", Word(54) + Integer(-1) + good.substr(6)},
        {"size beyond the cap", Word(54) + Integer(kMaxSchemeBodySize + 1) + good.substr(6)},
        {"no container", badMagic},
        {"bytes after the body", Container(54, body + "x")},
        {"body cut short", Container(54, body.substr(0, body.size() - 1))},
        {"more than four end groups", Container(54, body.substr(0, HeadLength(*source, 54)) + Integer(1) + "\x01" +
                                                        std::string(39, '\0') + std::string(2, '\0') + "\x05")},
        {"a handler count beyond 256", Container(54, body.substr(0, HeadLength(*source, 54)) + Integer(257))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = LoadError(*target, c.bytes);
        EXPECT_EQ(error.rfind("Html: ", 0), 0u) << error;
    }
    // Saved bytes and tokens must both be as before, so a loader has to finish reading before it
    // replaces parts of the parser.
    EXPECT_EQ(Saved(*target), before);
    EXPECT_EQ(Tokens(*target, text), tokens);
}

// Takes a few bytes and then refuses more.
class TShortStream : public TMemoryStream {
public:
    int64_t Write(const void* buffer, int64_t count) override
    {
        // The stream holds at most 100 bytes. With 96 already stored, a write of 10 passes on only
        // 4, and once it is full the room stays at 0 and does not go negative.
        int64_t room = std::max<int64_t>(0, 100 - GetSize());
        return TMemoryStream::Write(buffer, std::min(count, room));
    }
};

TEST(CompiledTables, SaveErrorsReachTheCaller)
{
    auto p = CompileFile(kData + "tables.scm");
    p->Name = "Tables";
    TShortStream out;
    try {
        p->SaveToStream(out);
        ADD_FAILURE() << "a cut body was reported as saved";
    } catch (const Exception& e) {
        // The compressor's message arrives with the scheme's name in front, as load errors do.
        EXPECT_STREQ(e.what(), "Tables: Compressor : Error writing to output stream !");
    }
}

TEST(StyleStringOfTheScheme, DamagedStringLeavesTheSettings)
{
    auto p = CompileFile(kData + "tables.scm");
    TMemoryStream before;
    p->Settings().SaveToStream(before);
    // The first two strings set a valid gutter of 50 before the item that fails, and the third has
    // valid fields before the tab column 1, which is too small. They would leave traces if items
    // were applied directly to the parser's settings.
    const std::string strings[] = {
        "Tovrak6:GWD#2#50FOS#2#1xRMG#2#90#END#",
        "Tovrak6:GWD#2#50EFF#12#1,300,0,0,N;#END#",
        "Tovrak4:12,40,0,2,0,,5,Arial;12,255,65280,1,1;8,",
        "Tovrak0:",
    };
    for (const std::string& s : strings) {
        SCOPED_TRACE(s);
        EXPECT_THROW(p->SetStyleString(s), Exception);
        TMemoryStream after;
        p->Settings().SaveToStream(after);
        EXPECT_EQ(after.DataString(), before.DataString());
    }
    // A string that stops at an unknown key keeps what came before it.
    p->SetStyleString("Tovrak6:GWD#2#50QQQ#1#1RMG#2#90#END#");
    // An unknown key ends the reading without an error, so the gutter before it is kept and the
    // margin stays at 80.
    EXPECT_EQ(p->Settings().Gutter(), 50);
    EXPECT_EQ(p->Settings().RightMargin(), 80);
}

class TCountingView : public TPlainStoreView {
public:
    void ReapplyScheme() override { ++reapplied; }
    int reapplied = 0;
};

TEST(StyleStringOfTheScheme, AppliedStringsRefreshTheEditors)
{
    TQuillopaneParser p;
    TCountingView view;
    p.AttachEditor(&view);
    p.SetStyleString("Tovrak6");
    // The refresh comes once per applied string, even when the string holds no items and changes
    // nothing.
    EXPECT_EQ(view.reapplied, 1);
    p.SetStyleString(p.GetStyleString());
    EXPECT_EQ(view.reapplied, 2);
    EXPECT_THROW(p.SetStyleString("Tovrak6:GWD#1#x#END#"), EConvertError);
    // The string failed, so the editors are not told to refresh.
    EXPECT_EQ(view.reapplied, 2);
    // The view is declared after the parser and is destroyed first; detaching it keeps the parser
    // from holding a pointer to it.
    p.DetachEditor(&view);
}

TEST(StyleStringOfTheScheme, SaveToRegistry)
{
    auto p = CompileFile(kData + "tables.scm");
    p->Name = "TablesScheme";
    try {
        p->SaveToRegistry();
        ADD_FAILURE() << "saved without registry use";
    } catch (const EQuillopane& e) {
        EXPECT_STREQ(e.what(), "Registry interface disabled in: TablesScheme");
    }
    p->UseRegistry = true;
    // Turning registry use on is not enough by itself: the test has not yet installed its store or
    // set a key, and saving still raises.
    EXPECT_THROW(p->SaveToRegistry(), EQuillopane);

    TMemoryRegistryStore store;
    TRegistryStore* previous = SetRegistryStore(&store);
    p->RegistryKey = "Software\\Brindlemark\\Schemes";
    p->SaveToRegistry();
    // Restored before the checks, because the store is a local object and must not stay installed
    // after the test.
    SetRegistryStore(previous);
    // The value name ends in the scheme's language name, "Tables fixture", and not in the
    // component name "TablesScheme" that the error above uses.
    EXPECT_EQ(store.ReadString(p->RegistryKey, "Highlighting - Tables fixture"), p->GetStyleString());
    TMemoryStream keys;
    p->Settings().KeyController().SaveToStream(keys);
    // The key assignments start with a length byte of 8 and the eight characters "Tovrak6:",
    // followed by the key controller's own stream.
    EXPECT_EQ(store.ReadBinary(p->RegistryKey, "Key Assignments - Tables fixture"), "\x08Tovrak6:" + keys.DataString());
}

} // namespace
