// File types registered in private XDG folders and read back by the desktop's own tools.
#include "options/base/file_type_commands.h"
#include "options/base/file_type_registration.h"
#include "settings/file_profiles.h"
#include "test_support.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeDatabase>
#include <QThread>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace regtest {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>; // path below the folder -> bytes

// Every file below folder with its bytes.
Files Snapshot(const fs::path& folder)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = bmtest::ReadFileBytes(entry.path().string());
    return files;
}

using bmtest::TEnvVar;

struct Registration : ::testing::Test {
    bmtest::TempDir root;
    std::string data = root.file("data");
    std::string config = root.file("config");
    std::string programDir = root.file("my bin$");
    TRegistrationPlaces places{data, config, programDir + "/brindlemark"};
    // The folders the tools and QMimeDatabase of this process look at; no desktop of its own is running.
    TEnvVar dataHome{"XDG_DATA_HOME", data.c_str()};
    TEnvVar configHome{"XDG_CONFIG_HOME", config.c_str()};
    TEnvVar desktop{"XDG_CURRENT_DESKTOP", nullptr};
    TEnvVar session{"DESKTOP_SESSION", nullptr};
    TEnvVar kde{"KDE_FULL_SESSION", nullptr};
    TEnvVar gnome{"GNOME_DESKTOP_SESSION_ID", nullptr};

    std::vector<TFileTypeProfile> profiles{{"Plain text", {".txt", " .INC ", ""}, root.file("text.ico")},
                                           {"HTML", {".htm", ".html"}, ""}};

    void SetUp() override
    {
        fs::create_directories(programDir);
        bmtest::WriteFileBytes(places.ProgramFile, "#!/bin/sh\n");
        ::chmod(places.ProgramFile.c_str(), 0755);
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::darkGreen);
        ASSERT_TRUE(icon.save(QString::fromStdString(profiles[0].IconFile), "ICO"));
    }

    std::string Entry() const { return data + "/applications/brindlemark.desktop"; }

    // The tool's output, trimmed; its exit code in code.
    std::string Run(const std::string& program, const std::vector<std::string>& args, int* code = nullptr,
                    bool errors = false)
    {
        std::string output;
        const int rc = bmtest::RunProgram(program, args, output, root.path().string(), {}, errors);
        if (code)
            *code = rc;
        while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
            output.pop_back();
        return output;
    }

    // QMimeDatabase looks at the folders again only a few seconds after it last did.
    static std::string TypeOfWhenSeen(const QString& file, const std::string& expected)
    {
        QElapsedTimer clock;
        clock.start();
        std::string type;
        do {
            type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toStdString();
            if (type == expected)
                break;
            QThread::msleep(200);
        } while (clock.elapsed() < 30000);
        return type;
    }
};

TEST_F(Registration, TheDesktopToolsSeeTheProgramAsTheOpener)
{
    const TRegistrationReport report = RegisterFileTypes(profiles, places);
    EXPECT_EQ(report.Failures, std::vector<std::string>{});
    EXPECT_EQ(report.Registered,
              (std::vector<std::string>{"Plain text: .txt (text/plain), .inc (text/x-brindlemark.plaintextfile)",
                                        "HTML: .htm (text/html), .html (text/html)"}));

    int code = -1;
    EXPECT_EQ(Run("desktop-file-validate", {Entry()}, &code, true), "");
    EXPECT_EQ(code, 0);
    // A reader of desktop entries gets the program's path back whole, blank and "$" included.
    EXPECT_EQ(Run("perl", {"-MFile::DesktopEntry", "-e",
                           "print join('|', File::DesktopEntry->new($ARGV[0])->parse_Exec('/f/a.inc'))", Entry()}),
              places.ProgramFile + "|/f/a.inc");

    EXPECT_EQ(Run("xdg-mime", {"query", "default", "text/html"}), "brindlemark.desktop");
    EXPECT_EQ(Run("xdg-mime", {"query", "default", "text/x-brindlemark.plaintextfile"}), "brindlemark.desktop");
    bmtest::WriteFileBytes(root.file("a.inc"), "text\n");
    EXPECT_EQ(Run("xdg-mime", {"query", "filetype", "a.inc"}), "text/x-brindlemark.plaintextfile");
    EXPECT_EQ(TypeOfWhenSeen(QStringLiteral("a.inc"), "text/x-brindlemark.plaintextfile"),
              "text/x-brindlemark.plaintextfile");
    // Extensions that already have a type keep it.
    EXPECT_EQ(QMimeDatabase().mimeTypeForFile(QStringLiteral("a.htm"), QMimeDatabase::MatchExtension).name(),
              QStringLiteral("text/html"));

    const QImage icon(QString::fromStdString(data + "/icons/hicolor/48x48/mimetypes/text-x-brindlemark.plaintextfile.png"));
    EXPECT_EQ(icon.size(), QSize(48, 48));
    EXPECT_EQ(QColor(icon.pixel(24, 24)), QColor(Qt::darkGreen));
}

TEST_F(Registration, TheValidatorRefusesAnUnescapedDollar)
{
    RegisterFileTypes(profiles, places);
    std::string entry = bmtest::ReadFileBytes(Entry());
    const size_t dollar = entry.find("\\\\$");
    ASSERT_NE(dollar, std::string::npos);
    entry.replace(dollar, 3, "$");
    const std::string wrong = root.file("wrong.desktop");
    bmtest::WriteFileBytes(wrong, entry);
    int code = 0;
    Run("desktop-file-validate", {wrong}, &code);
    EXPECT_NE(code, 0);
}

TEST_F(Registration, OtherLinesStayAndASecondRunChangesNothing)
{
    fs::create_directories(config);
    const std::string before = "# mine\r\n"
                               "[Default Applications]\r\n"
                               "image/png=viewer.desktop\r\n"
                               "text/html=browser.desktop;\r\n"
                               "\r\n"
                               "[Removed Associations]\n"
                               "text/plain=brindlemark.desktop;\n"
                               "[Added Associations]\n"
                               "text/plain=other.desktop;brindlemark.desktop;";
    bmtest::WriteFileBytes(config + "/mimeapps.list", before);
    fs::create_directories(data + "/applications");
    bmtest::WriteFileBytes(Entry(), "[Desktop Entry]\nType=Application\nName=Old\nExec=/old %F\nMimeType=text/css;\n");

    ASSERT_EQ(RegisterFileTypes(profiles, places).Failures, std::vector<std::string>{});
    EXPECT_EQ(bmtest::ReadFileBytes(config + "/mimeapps.list"),
              "# mine\r\n"
              "[Default Applications]\r\n"
              "image/png=viewer.desktop\r\n"
              "text/html=brindlemark.desktop;browser.desktop;\r\n"
              "text/x-brindlemark.plaintextfile=brindlemark.desktop;\n"
              "text/plain=brindlemark.desktop;\n"
              "\r\n"
              "[Removed Associations]\n"
              "text/plain=brindlemark.desktop;\n"
              "[Added Associations]\n"
              "text/plain=brindlemark.desktop;other.desktop;\n"
              "text/x-brindlemark.plaintextfile=brindlemark.desktop;\n"
              "text/html=brindlemark.desktop;\n");
    const std::string entry = bmtest::ReadFileBytes(Entry());
    EXPECT_NE(entry.find("\nMimeType=text/css;text/x-brindlemark.plaintextfile;text/plain;text/html;\n"),
              std::string::npos)
        << entry;

    const Files first = Snapshot(root.path());
    ASSERT_EQ(RegisterFileTypes(profiles, places).Failures, std::vector<std::string>{});
    EXPECT_EQ(Snapshot(root.path()), first);
}

TEST_F(Registration, HostileNamesAndFoldersAreReported)
{
    struct Case {
        const char* what;
        TFileTypeProfile profile;
        bool readOnlyConfig;
        bool noTools;
        std::vector<std::string> failures; // texts each failure holds, in order
        size_t registered;
    };
    const Case cases[] = {
        {"a name that climbs", {"../../evil", {".evil"}, ""}, false, false, {}, 1},
        {"a wildcard extension", {"Any", {"*", ".ok", ".a b", ".a/b", ".x\x01y", "\xff.x"}, ""}, false, false,
         {"\"*\" of Any", "\".a b\" of Any", "\".a/b\" of Any", "of Any", "must be UTF-8"}, 1},
        {"a read-only folder", {"HTML", {".htm"}, ""}, true, false, {"mimeapps.list"}, 0},
        {"no refresh tools", {"HTML", {".htm"}, ""}, false, true,
         {"update-mime-database was not found", "update-desktop-database was not found"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bmtest::TempDir place;
        const TRegistrationPlaces inside{place.file("data"), place.file("config"), places.ProgramFile};
        fs::create_directories(inside.ConfigHome);
        fs::create_directories(inside.DataHome + "/mime/packages");
        TEnvVar path("PATH", c.noTools ? place.path().c_str() : std::getenv("PATH"));
        std::optional<bmtest::TUnprivileged> user;
        if (c.readOnlyConfig) {
            user.emplace(place.path());
            ::chmod(inside.ConfigHome.c_str(), 0555);
        }
        const TRegistrationReport report = RegisterFileTypes({c.profile}, inside);
        ASSERT_EQ(report.Failures.size(), c.failures.size()) << ::testing::PrintToString(report.Failures);
        for (size_t i = 0; i < c.failures.size(); ++i)
            EXPECT_NE(report.Failures[i].find(c.failures[i]), std::string::npos) << report.Failures[i];
        EXPECT_EQ(report.Registered.size(), c.registered);
        user.reset();
        ::chmod(inside.ConfigHome.c_str(), 0755);
        for (const auto& [file, bytes] : Snapshot(place.path()))
            EXPECT_TRUE(file.starts_with("data/") || file.starts_with("config/")) << file;
    }
}

TEST_F(Registration, TheButtonAsksFirstAndReportsAtTheEnd)
{
    fs::create_directories(root.file("lib/syntax"));
    fs::copy_file(profiles[0].IconFile, root.file("lib/syntax/text.ico"));
    TFileProfile text;
    text.Name = "Plain text";
    text.Extensions = {".txt", ".inc"};
    text.IconFile = "text.ico";
    bmtest::TRecordingDialogs dialogs;
    dialogs.Answer = mrNo;
    EXPECT_EQ(RegisterTickedFileTypes({&text}, root.file("lib"), places).Registered.size(), 0u);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Register selected filetypes?"});
    EXPECT_FALSE(fs::exists(data));

    dialogs.Answer = mrYes;
    RegisterTickedFileTypes({&text}, root.file("lib"), places);
    ASSERT_EQ(dialogs.Texts.size(), 3u);
    EXPECT_EQ(dialogs.Texts[2], "Registered:\nPlain text: .txt (text/plain), .inc (text/x-brindlemark.plaintextfile)");
    EXPECT_EQ(dialogs.LastType, mtInformation);
    EXPECT_TRUE(fs::exists(data + "/icons/hicolor/48x48/mimetypes/text-x-brindlemark.plaintextfile.png"));

    text.Extensions = {"*"};
    RegisterTickedFileTypes({&text}, root.file("lib"), places);
    ASSERT_EQ(dialogs.Texts.size(), 5u);
    EXPECT_EQ(dialogs.Texts[4], "Nothing was registered.\n\nNot done:\nExtension \"*\" of Plain text: an extension may "
                                "hold no wildcard, slash, blank or control character");
    EXPECT_EQ(dialogs.LastType, mtWarning);
}

TEST(RegistrationNames, ProgIdsAreSafeFileNamesThatNeverMeet)
{
    struct Case { const char* name; const char* id; };
    for (const Case& c : {Case{"Plain text", "brindlemark.plaintextfile"}, Case{"HTML", "brindlemark.htmlfile"},
                          Case{"../x", "brindlemark..._2fxfile"}, Case{"a/b", "brindlemark.a_2fbfile"},
                          Case{"a_2fb", "brindlemark.a_5f2fbfile"}, Case{"C++", "brindlemark.c_2b_2bfile"},
                          Case{"\xc3\x84", "brindlemark._c3_84file"}, Case{"", "brindlemark.file"}})
        EXPECT_EQ(ProgIdOf(c.name), c.id) << c.name;
}

TEST(RegistrationNames, ExecQuotedForTheDesktopEntry)
{
    struct Case { const char* program; const char* exec; };
    for (const Case& c : {Case{"/usr/bin/bm", "/usr/bin/bm %F"}, Case{"/a b/bm", "\"/a b/bm\" %F"},
                          Case{"/a$/bm", "\"/a\\\\$/bm\" %F"}, Case{"/a\\b", "\"/a\\\\\\\\b\" %F"},
                          Case{"/a\"b", "\"/a\\\\\"b\" %F"}, Case{"/50%/bm", "/50%%/bm %F"},
                          Case{"/a`b", "\"/a\\\\`b\" %F"}, Case{"/a\nb", "\"/a\\nb\" %F"}})
        EXPECT_EQ(DesktopExecValue(c.program), c.exec) << c.program;
}

TEST(RegistrationNames, MimeAppsMergedLineByLine)
{
    struct Case { const char* before; const char* after; };
    const Case cases[] = {
        {"", "[Default Applications]\nt/a=bm.desktop;\n\n[Added Associations]\nt/a=bm.desktop;\n"},
        {"[Added Associations]\nT/A = bm.desktop\n[Default Applications]",
         "[Added Associations]\nT/A = bm.desktop\n[Default Applications]\nt/a=bm.desktop;\n"},
        {"[Default Applications]\nt/a=x.desktop;bm.desktop;y.desktop\nt/a=z.desktop\n# t/a=q\n"
         "[Added Associations]\nt/a=bm.desktop;\n",
         "[Default Applications]\nt/a=bm.desktop;x.desktop;y.desktop;\nt/a=bm.desktop;z.desktop;\n# t/a=q\n"
         "[Added Associations]\nt/a=bm.desktop;\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeMimeApps(c.before, {"t/a", "T/A"}, "bm.desktop"), c.after) << c.before;
}

} // namespace regtest
