/*
 * Checks how XML replies become variables and stack frames by parsing small fragments and
 * comparing the outcome as text. Reader wraps a fragment in a root element and returns it, and one
 * of the ReadXdebug functions then fills a list held by the test. Its callback collects paths,
 * which shows what is announced and in which order. The last test needs no XML: it checks lookups
 * by name while members are renamed.
 */
#include "integrations/debugger/xdebug_reply.h"
#include "variable_text.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Reads text as the root's first child and records the variables reported, by their path.
struct Reader {
    // Owns the parsed nodes, so use a reference from Element before the next call parses into the
    // same tree.
    TXmlTree tree;
    std::vector<std::string> reported;
    // Captures this, so a copied Reader would still write into the first one's list.
    TVariableReadEvent onRead = [this](TPHPVariable& v) { reported.push_back(dbgtest::Path(v)); };
    const TXmlNode& Element(const std::string& text)
    {
        // Children(0) is the fragment's outer element, so text has to begin with that element.
        tree.Parse("<xdebug>" + text + "</xdebug>");
        return *tree.Root()->Children(0);
    }
};

using dbgtest::Describe;

TEST(XdebugReply, ValuesOfEveryType)
{
    struct Case { const char* var; const char* read; };
    // The text true reads as False, just as 0 does. A resource joins its type and "#id", so
    // without an id "stream " keeps its trailing space.
    const Case cases[] = {
        {"<var name='a'><int>12</int></var>", "a:int=12"},
        {"<var name='a'><bool>1</bool></var>", "a:bool=True"},
        {"<var name='a'><bool>0</bool></var>", "a:bool=False"},
        {"<var name='a'><bool>true</bool></var>", "a:bool=False"},
        {"<var name='a'><string> two\nlines </string></var>", "a:string= two\nlines "},
        {"<var name='a'><double>1.5</double></var>", "a:double=1.5"},
        {"<var name='a'><float>1.5</float></var>", "a:float=1.5"},
        {"<var name='a'><real>2.5</real></var>", "a:real=2.5"},
        {"<var name='a'><null/></var>", "a:null="},
        {"<var name='a'><object>stdClass</object></var>", "a:object=stdClass"},
        {"<var name='a'><resource type='stream' id='7'/></var>", "a:resource=stream #7"},
        {"<var name='a'><resource id='7'/></var>", "a:resource=#7"},
        {"<var name='a'><resource type='stream'/></var>", "a:resource=stream "},
        {"<var name='a'><unknown>1</unknown></var>", "a:undefined="},
        // Table order decides, not the order in the reply.
        {"<var name='a'><int>3</int><array><var name='k'><int>1</int></var></array></var>", "a:array={k:int=1}"},
        {"<var name='a'><string>s</string><bool>1</bool></var>", "a:bool=True"},
    };
    for (const Case& c : cases) {
        Reader r;
        TPHPVariables locals(true);
        ReadXdebugLocals(r.Element(std::string("<show>") + c.var + "</show>"), locals, r.onRead);
        EXPECT_EQ(Describe(locals), c.read) << c.var;
    }
}

TEST(XdebugReply, LocalsKeepTheFirstOfARepeatedNameAndSkipUnnamedVariables)
{
    Reader r;
    TPHPVariables locals(true);
    // Six children go in and two come out: the unnamed pair, the element that is no var and the
    // second a=4 are dropped.
    ReadXdebugLocals(r.Element("<show><var name='a'><int>1</int></var><var><int>2</int></var><var name=''><int>3</int></var>"
                               "<other name='b'/><var name='a'><int>4</int></var><var name='c'><array>"
                               "<var name='x'><int>5</int></var><var name='y'><array><var name='z'><null/></var>"
                               "</array></var></array></var></show>"),
                     locals, r.onRead);
    EXPECT_EQ(Describe(locals), "a:int=1 c:array={x:int=5,y:array={z:null=}}");
    // Members report themselves, inner ones first; top-level locals do not.
    EXPECT_EQ(r.reported, (std::vector<std::string>{"c.x", "c.y.z", "c.y"}));
    // The list was made with true, and a member three levels down still carries it.
    EXPECT_TRUE(locals.Items(1)->Items(1)->Items(0)->Local);
}

TEST(XdebugReply, ShowClearsTheLocalsFirst)
{
    Reader r;
    TPHPVariables locals(true);
    ReadXdebugLocals(r.Element("<show><var name='a'><int>1</int></var></show>"), locals, r.onRead);
    // a is missing from the second reply, so it must vanish instead of staying beside b.
    ReadXdebugLocals(r.Element("<show><var name='b'><int>2</int></var></show>"), locals, r.onRead);
    EXPECT_EQ(Describe(locals), "b:int=2");
}

TEST(XdebugReply, PrintUpdatesSuperglobalsAndKnownLocalsOnly)
{
    Reader r;
    TPHPVariables locals(true), superglobals(false);
    // Printing fills entries that already exist, so the superglobals have to be listed beforehand.
    for (const std::string& name : PHPSuperglobalNames())
        superglobals.Add()->SetName(name);
    ReadXdebugLocals(r.Element("<show><var name='arr'><array><var name='old'><int>1</int></var>"
                               "<var name='kept'><int>2</int></var></array></var></show>"),
                     locals, r.onRead);
    // Loading arr has already reported its members; without this the next check would see them.
    r.reported.clear();

    ReadXdebugPrinted(r.Element("<print><var name='nobody'><int>1</int></var></print>"), locals, superglobals, r.onRead);
    EXPECT_TRUE(r.reported.empty());
    EXPECT_EQ(locals.Count(), 1);

    ReadXdebugPrinted(r.Element("<print><var name='_GET'><array><var name='id'><string>9</string></var></array></var></print>"),
                      locals, superglobals, r.onRead);
    EXPECT_EQ(Describe(*superglobals.Find("_GET")), "_GET:array={id:string=9}");
    EXPECT_FALSE(superglobals.Find("_GET")->Items(0)->Local);
    // Unlike a top-level local read from show, the printed variable itself is reported, after its
    // members.
    EXPECT_EQ(r.reported, (std::vector<std::string>{"_GET.id", "_GET"}));

    // An array read again keeps members the reply no longer lists and updates those it lists.
    ReadXdebugPrinted(r.Element("<print><var name='arr'><array><var name='old'><string>new</string></var>"
                                "<var name='added'><int>3</int></var></array></var></print>"),
                      locals, superglobals, r.onRead);
    // kept survives although the reply omits it, old changes both type and value in place, and
    // added goes to the end.
    EXPECT_EQ(Describe(locals), "arr:array={old:string=new,kept:int=2,added:int=3}");
}

TEST(XdebugReply, Backtrace)
{
    Reader r;
    TXdebugTrace trace;
    // A leftover frame: the count of 2 below holds only if reading empties the trace first.
    trace.Add().Level = 99;
    ReadXdebugBacktrace(r.Element("<backtrace><stackframe><level>1</level><function><name>f</name><params>$a, 2</params>"
                                  "</function><file>/srv/a.php</file><line>12</line></stackframe><other/>"
                                  "<stackframe><line>x</line></stackframe></backtrace>"),
                        trace);
    ASSERT_EQ(trace.Count(), 2);
    EXPECT_EQ(trace.Items(0).Level, 1);
    EXPECT_EQ(trace.Items(0).Functionname, "f");
    EXPECT_EQ(trace.Items(0).Functionparams, "$a, 2");
    EXPECT_EQ(trace.Items(0).Filename, "/srv/a.php");
    EXPECT_EQ(trace.Items(0).LineNo, 12);
    // The second frame has no level or function and its line is no number; these read as 0 and
    // empty text.
    EXPECT_EQ(trace.Items(1).Level, 0);
    EXPECT_EQ(trace.Items(1).Functionname, "");
    EXPECT_EQ(trace.Items(1).LineNo, 0);
}

TEST(XdebugReply, FindChildStaysRightAfterRenames)
{
    TPHPVariable parent;
    std::vector<TPHPVariable*> kids;
    for (int i = 0; i < 20; ++i) {
        // The pointers are held while more members are added, so the members' addresses must not
        // change.
        kids.push_back(parent.Add());
        // Each name occurs twice, ten apart: n3 is at 3 and 13. FindChild has to return the
        // earlier one.
        kids.back()->SetName("n" + std::to_string(i % 10));
    }
    EXPECT_EQ(parent.FindChild("n3"), kids[3]);
    kids[3]->SetName("moved");
    EXPECT_EQ(parent.FindChild("n3"), kids[13]);
    EXPECT_EQ(parent.FindChild("moved"), kids[3]);
    kids[15]->SetName("n1");
    // n1 is now at 1, 11 and 15, and the lowest position wins.
    EXPECT_EQ(parent.FindChild("n1"), kids[1]);
    kids[1]->SetName("x");
    EXPECT_EQ(parent.FindChild("n1"), kids[11]);
    kids[0]->SetName("n1");
    // Position decides, not the time of the rename: index 0 got the name last and still comes
    // before 11.
    EXPECT_EQ(parent.FindChild("n1"), kids[0]);
    EXPECT_EQ(parent.FindChild("absent"), nullptr);
}

} // namespace
