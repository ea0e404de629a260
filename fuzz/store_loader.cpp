// A file's bytes read into rows in pieces of any size: every byte but the line ends kept, rows well formed,
// the first line break's form told as a scan of the whole text finds it.
#include "fuzz/fuzz_check.h"
#include "editor/core/text/store_loader.h"
#include "platform/line_breaks.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Hands out the data in reads whose sizes the first bytes choose, so that pieces end anywhere.
class ChoppyStream : public TMemoryStream {
public:
    ChoppyStream(std::string data, std::string sizes) : TMemoryStream(std::move(data)), sizes_(std::move(sizes)) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t step = sizes_.empty() ? count : 1 + (unsigned char)sizes_[next_++ % sizes_.size()] * 37;
        return TMemoryStream::Read(buffer, std::min(count, step));
    }

private:
    std::string sizes_;
    size_t next_ = 0;
};

std::string Reference(const std::string& raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += '\r';
        if (i + 1 < raw.size() && raw[i + 1] == (c == '\r' ? '\n' : '\r'))
            ++i;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t split = size > 0 ? data[0] % 8 : 0;
    if (size < 1 + split)
        return 0;
    const std::string sizes(reinterpret_cast<const char*>(data + 1), split);
    const std::string raw(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);
    ChoppyStream stream(raw, sizes);
    int32_t length = 0;
    TLineBreak first = TLineBreak::CRLF;
    TRowChain chain = ReadRowsFromStream(stream, length, {}, &first);
    std::string stored;
    int32_t rows = 0;
    for (TLineNode* p = chain.First; p; p = p->Next) {
        Check(p->Length > 0 && p->Length <= kMaxRowLength);
        Check(bool(p->Marks & lmContinuation) == (p->Prev && !p->Prev->EndsInCR()));
        stored.append(p->Text, size_t(p->Length));
        ++rows;
    }
    Check(rows == chain.Count);
    Check(int32_t(stored.size()) == length);
    Check(stored == Reference(raw));
    Check(first == FirstLineBreak(raw));
    FreeLineNodes(chain.First);
    return 0;
}
