// Replaces text in every file of a folder, as Replace All over a folder does, for tests that kill it
// half-way.
//   replace_peer FOLDER PATTERN WITH STEP   LF line ends, sub-folders too; a save stops at the moment STEP
//                                            (inplace_stop.h)
#include "assist/search/search_run.h"
#include "inplace_stop.h"
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: replace_peer FOLDER PATTERN WITH STEP\n";
        return 2;
    }
    bmtest::StopInPlaceSaveAt(argv[4]);
    TSearchSettings settings;
    settings.Pattern = argv[2];
    settings.ReplaceText = argv[3];
    settings.CaseSensitive = true;
    settings.Replacing = true;
    settings.UnixLineBreaks = true;
    settings.Masks = {"*.*"};
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Folder;
    request.Searcher = std::make_unique<TTextSearcher>(settings);
    request.Folder = std::string(argv[1]) + "/";
    request.SubDirs = true;
    TSearchRun run(std::move(request));
    run.Run();
    for (const auto& [name, why] : run.Result().Failed)
        std::cout << name << ": " << why << std::endl;
    std::cout << "replaced" << std::endl;
    return run.Result().Failed.empty() ? 0 : 1;
}
