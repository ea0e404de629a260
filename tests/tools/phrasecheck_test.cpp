#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int code;
    std::string out;
};

ToolRun Phrasecheck(QStringList args)
{
    const QString fixture = QString::fromUtf8(BM_TEST_DATA) + "/phrases/";
    args << fixture + "src" << fixture + "lang";
    QProcess p;
    p.start(QString::fromUtf8(BM_PHRASECHECK), args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString()};
}

} // namespace

TEST(Phrasecheck, ReportsWhatEachLanguageFileLacks)
{
    const ToolRun r = Phrasecheck({"--unused"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "messages.cpp:16: \"a=b\" can never be translated (it holds \"=\" or a line break, or starts with \"[\" or \";\")\n"
              "de.lng: missing \"Other\" (dialog.cpp:8)\n"
              "de.lng: missing \"Page\" (dialog.cpp:9)\n"
              "de.lng: the translation of \"File \\\"%s\\\" not Found!\" takes other arguments (messages.cpp:7)\n"
              "de.lng: not used \"Unused\"\n"
              "en.lng: [General] LanguageID is missing\n");
}

TEST(Phrasecheck, ListsLiteralsAtTheTranslatorsCallsAndFormTextsOnlyInTranslatedForms)
{
    const ToolRun r = Phrasecheck({"--list"});
    const std::string listed = r.out.substr(0, r.out.find("de.lng"));
    // Joined literals, wrappers, tables marked with Phrase() and braced header lists count; texts built at run
    // time, comments, tests, "R" (an ignored value) and setText outside a translated form do not. "Name:" is
    // looked up as "Name", and "plain message" is the same key as "Plain message".
    EXPECT_EQ(listed,
              "messages.cpp:16: \"a=b\" can never be translated (it holds \"=\" or a line break, or starts with \"[\" or \";\")\n"
              "dialog.cpp:5: \"Dialog\"\n"
              "dialog.cpp:6: \"Name\"\n"
              "dialog.cpp:8: \"Column\"\n"
              "dialog.cpp:8: \"Other\"\n"
              "dialog.cpp:9: \"Page\"\n"
              "messages.cpp:6: \"Plain message\"\n"
              "messages.cpp:7: \"File \\\"%s\\\" not Found!\"\n"
              "messages.cpp:8: \"Joined text\"\n"
              "messages.cpp:10: \"Caption\"\n"
              "messages.cpp:10: \"Prompt\"\n"
              "messages.cpp:15: \"From a table\"\n");
}

TEST(Phrasecheck, UsageErrors)
{
    QProcess p;
    p.start(QString::fromUtf8(BM_PHRASECHECK), {"--bogus", "a", "b"});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 2);
    p.start(QString::fromUtf8(BM_PHRASECHECK), {"/no/such/folder", "/no/such/lang"});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 2);
}
