// Searches or replaces in every file of a folder on a run's thread of its own, as the Search dialog runs
// it, for tests that start it under a task limit that refuses some of its threads.
//   thread_limit_peer search FOLDER PATTERN        prints "FILE:LINE" for every match, in order
//   thread_limit_peer replace FOLDER PATTERN WITH  replaces; prints each file it could not write
// Either says "not started: REASON" when the run's own thread could not start, and then "ended".
#include "assist/search/search_run.h"
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "search" && argc == 4) || (mode == "replace" && argc == 5))) {
        std::cerr << "usage: thread_limit_peer search FOLDER PATTERN | replace FOLDER PATTERN WITH\n";
        return 2;
    }
    TSearchSettings settings;
    settings.Pattern = argv[3];
    settings.CaseSensitive = true;
    settings.Masks = {"*.*"};
    if (mode == "replace") {
        settings.ReplaceText = argv[4];
        settings.Replacing = true;
        settings.Confirm = false;
        settings.UnixLineBreaks = true;
    }
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Folder;
    request.Searcher = std::make_unique<TTextSearcher>(settings);
    request.Folder = std::string(argv[2]) + "/";
    request.SubDirs = true;
    TSearchRun run(std::move(request));
    run.Start();
    run.Wait();
    const TSearchRunResult& result = run.Result();
    if (!result.NotStarted.empty())
        std::cout << "not started: " << result.NotStarted << "\n";
    std::set<std::pair<std::string, int64_t>> matches;
    for (size_t g = 0; g < result.Groups.Count(); ++g)
        for (size_t m = 0; m < result.Groups.Items(g)->Count(); ++m)
            matches.insert({result.Groups.Items(g)->Filename, result.Groups.Items(g)->Items(m)->SelLine});
    for (const auto& [file, line] : matches)
        std::cout << file << ":" << line << "\n";
    for (const auto& [file, why] : result.Failed)
        std::cout << "failed " << file << ": " << why << "\n";
    std::cout << "ended" << std::endl;
    return 0;
}
