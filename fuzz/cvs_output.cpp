// The client's stdout cut at arbitrary points: its lines must be the text's lines at LF, a CR before each
// LF dropped, kept up to the cap, whatever the pieces.
#include "integrations/cvs/cvs_process.h"
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the cap and the piece size.
    const size_t cap = data[0] % 2 ? size_t(data[0]) * 4 : size;
    const size_t step = 1 + data[0] % 7;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    TCVSOutput output(cap);
    size_t completed = 0;
    for (size_t at = 0; at < input.size(); at += step)
        completed += output.Add(input.substr(at, step));
    const bool rest = output.Finish();
    const std::string_view kept = input.substr(0, std::min(cap, input.size()));
    std::string expected;
    for (const std::string& line : output.Lines())
        expected += line + '\n';
    std::string plain;
    for (size_t i = 0; i < kept.size(); ++i)
        if (!(kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n'))
            plain += kept[i];
    if (rest && !expected.empty())
        expected.pop_back();
    if (expected != plain || output.Text() != kept || output.Truncated() != (input.size() > cap) ||
        completed + (rest ? 1 : 0) != output.Lines().size()) {
        std::fprintf(stderr, "lines differ from the text\n");
        std::abort();
    }
    return 0;
}
