/*
 * Sorts the command-line arguments into files to open, names that do not exist and loading steps
 * to skip. ParseCommandLine converts Qt's argument list to byte strings for ParseArguments.
 * Results are added to what the object already holds, so a second call does not start afresh.
 */
#include "startup_options.h"
#include "platform/strutil.h"
#include <QCoreApplication>
#include <QFile>
#include <filesystem>

const std::array<const char*, skCount> kStartUpSkipWords = {
    "snippets", "taginsp", "phpfuncs", "plugins", "dir2url", "entities",
    "programs", "favorites", "templates", "highlighting", "fileprofiles",
};

void TStartUpOptions::ParseCommandLine()
{
    std::vector<std::string> args;
    if (QCoreApplication::instance()) {
        const QStringList list = QCoreApplication::arguments();
        for (qsizetype i = 1; i < list.size(); ++i)
            args.push_back(QFile::encodeName(list[i]).toStdString());
    }
    ParseArguments(args);
}

void TStartUpOptions::ParseArguments(const std::vector<std::string>& args)
{
    for (const std::string& raw : args) {
        const std::string arg = Trim(raw);
        if (arg.starts_with("--")) {
            const std::string rest = Trim(std::string_view(arg).substr(2));
            // "--i=Plugins" arrives here as "i=Plugins"; its word "plugins" matches index 3 and
            // sets Skip[skPlugins].
            if (rest.size() >= 2 && rest[1] == '=' && rest[0] == 'i') {
                const std::string word = LowerCaseAscii(Trim(std::string_view(rest).substr(2)));
                for (size_t i = 0; i < kStartUpSkipWords.size(); ++i)
                    if (word == kStartUpSkipWords[i])
                        Skip[i] = true;
            }
        }
        std::error_code ec;
        if (arg.empty())
            continue;
        // A "--" argument is looked up as well, so an existing file of that name is opened.
        // Directories go into neither list.
        if (std::filesystem::exists(arg, ec)) {
            if (!std::filesystem::is_directory(arg, ec))
                Files.push_back(arg);
        } else if (!arg.starts_with("--")) {
            Missing.push_back(arg);
        }
    }
}
