// Loads mutated compiled tables. The input is a version word followed by an uncompressed body, which is
// put into a container first so that mutations reach the body reader; the input is also loaded as it is.
// A successful load must save, load and save again to the same bytes.
#include "editor/core/compress/compressor.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/exceptions.h"
#include <cstdint>
#include <string>

namespace {

std::string Wrapped(const std::string& input)
{
    if (input.size() < 2)
        return input;
    const std::string body = input.substr(2);
    TMemoryStream in(body), out;
    CompressStream(in, out, cmKH);
    const uint32_t size = uint32_t(body.size());
    std::string stream = input.substr(0, 2);
    for (int i = 0; i < 4; ++i)
        stream.push_back(char(size >> (8 * i)));
    return stream + out.DataString();
}

void Load(const std::string& bytes)
{
    TQuillopaneParser p;
    p.OnParserVersionError = [](TCustomQuillopaneParser&, uint16_t, uint16_t) {};
    TMemoryStream in(bytes);
    try {
        p.LoadFromStream(in);
    } catch (const Exception&) {
        return;
    }
    TMemoryStream first;
    p.SaveToStream(first);
    TQuillopaneParser again;
    first.SetPosition(0);
    again.LoadFromStream(first);
    TMemoryStream second;
    again.SaveToStream(second);
    if (first.DataString() != second.DataString())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    Load(Wrapped(input));
    Load(input);
    return 0;
}
