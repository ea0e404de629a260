// For tests that kill a peer in the middle of an in-place save (inplace_stop.h) and look at what it left.
#pragma once
#include "platform/safe_file.h"
#include "test_support.h"
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace bmtest {

// Starts program and kills it (SIGKILL) once it says it stopped at step; false when it never got there.
inline bool KillAt(const std::string& program, const std::vector<std::string>& args, const std::string& step,
                   const std::map<std::string, std::string>& env = {})
{
    QProcess process;
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program), list);
    if (!process.waitForStarted(10000))
        return false;
    std::string said;
    while (said.find('\n') == std::string::npos && process.waitForReadyRead(120000))
        said += process.readAll().toStdString();
    process.kill();
    process.waitForFinished(10000);
    return said == step + "\n";
}

struct TKillCase {
    const char* Step;
    const char* File; // what the file holds after the kill: "old", "new" or "mixed"
    bool Kept;        // a whole copy of the old bytes is kept
};

// Every moment of an in-place save, for a new text shorter than the old one.
inline const std::vector<TKillCase>& InPlaceKillCases()
{
    static const std::vector<TKillCase> cases = {
        {"copy-part", "old", false}, {"copy-written", "old", false}, {"copy-kept", "old", true},
        {"reserved", "old", true},   {"part-written", "mixed", true}, {"new-written", "mixed", true},
        {"cut", "new", true},        {"synced", "new", true},
    };
    return cases;
}

// What a killed save of path left: the file is what the case says, and the copies found hold the old bytes.
inline void ExpectKilledSaveLeft(const TKillCase& c, const std::string& path, const std::vector<std::string>& copies,
                                 const std::string& oldBytes, const std::string& newBytes)
{
    const std::string now = ReadFileBytes(path);
    const std::string state = now == oldBytes ? "old" : now == newBytes ? "new" : "mixed";
    EXPECT_EQ(state, c.File);
    ASSERT_EQ(copies.size(), c.Kept ? 1u : 0u);
    for (const std::string& copy : copies)
        EXPECT_TRUE(ReadFileBytes(copy) == oldBytes) << copy;
}

// "old line" lines, and the same number of shorter "new" lines: what a writer's kill test replaces.
struct TLinedTexts {
    std::string Old, New;
    TLinedTexts()
    {
        for (int i = 0; i < 350000; ++i) { // a few pieces of a save
            Old += "old line\n";
            New += "new\n";
        }
    }
};

// For every moment, a folder of its own in dir whose "page.txt" holds texts.Old and has a second link
// outside the folder; kill(folder, path, step) has a writer replace it by texts.New and kills it at the
// moment; what it left is checked.
template <class Kill>
void KillEveryMomentOfALinkedSave(const TempDir& dir, const TLinedTexts& texts, Kill kill)
{
    for (const TKillCase& c : InPlaceKillCases()) {
        SCOPED_TRACE(c.Step);
        const std::string folder = dir.file(c.Step);
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/page.txt";
        WriteFileBytes(path, texts.Old);
        ASSERT_EQ(::link(path.c_str(), dir.file(std::string(c.Step) + ".link").c_str()), 0);
        ASSERT_TRUE(kill(folder, path, std::string(c.Step)));
        ExpectKilledSaveLeft(c, path, FindKeptCopies(path), texts.Old, texts.New);
    }
}

} // namespace bmtest
