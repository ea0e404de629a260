/*
 * Stores text as a doubly linked chain of rows, each owning its characters and its token array.
 * BuildRows cuts a text into rows at CR or at the length limit and links them.
 * NormalizeTextForStore turns the other line ends into the CR that the cutting looks for. The
 * remaining functions are small sorting and string helpers.
 */
#include "line_node.h"
#include "platform/codepage.h"
#include <cstdlib>
#include <cstring>
#include <new>

static char* AllocText(const char* text, int32_t length)
{
    // The extra byte holds the closing NUL. With length 0 the source is not read at all.
    char* p = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (!p)
        throw std::bad_alloc();
    if (length > 0)
        std::memcpy(p, text, size_t(length));
    p[length] = '\0';
    return p;
}

TLineNode* NewLineNode(const char* text, int32_t length)
{
    auto* node = new TLineNode;
    node->Text = AllocText(text, length);
    node->Length = length;
    if (length > 0 && std::memchr(text, '\t', size_t(length)))
        node->Flags |= lfHasTab;
    return node;
}

void SetLineNodeText(TLineNode* node, const char* text, int32_t length)
{
    // The copy is made before anything is released, so a failed allocation leaves the node as it
    // was.
    char* p = AllocText(text, length);
    std::free(node->Text);
    node->Text = p;
    node->Length = length;
    // The tokens described the old text, so they go with it. Links and marks stay.
    delete[] node->Tokens;
    node->Tokens = nullptr;
    if (length > 0 && std::memchr(text, '\t', size_t(length)))
        node->Flags |= lfHasTab;
    else
        node->Flags &= ~lfHasTab;
}

void FreeLineNode(TLineNode* node)
{
    if (!node)
        return;
    std::free(node->Text);
    delete[] node->Tokens;
    delete node;
}

void FreeLineNodes(TLineNode* node)
{
    while (node) {
        // Read before the node is freed, as its Next is gone afterwards.
        TLineNode* next = node->Next;
        FreeLineNode(node);
        node = next;
    }
}

// Adds up the rows before this one, so the cost grows with the distance from the head. The first
// row and a null node give 0.
int32_t LineNodeOffset(const TLineNode* node)
{
    int32_t offset = 0;
    for (const TLineNode* p = node ? node->Prev : nullptr; p; p = p->Prev)
        offset += p->Length;
    return offset;
}

// The CR counts as part of its row: "ab\rcd" gives 3.
int32_t RowCutLength(const char* text, int32_t length)
{
    int32_t limit = length < kMaxRowLength ? length : kMaxRowLength;
    const void* cr = std::memchr(text, '\r', size_t(limit));
    if (cr)
        return int32_t(static_cast<const char*>(cr) - text) + 1;
    // Text that ends within the limit, or exactly on it, has nothing to carry over and needs no
    // look at UTF-8.
    if (limit < kMaxRowLength || length == kMaxRowLength)
        return limit;
    // A full row without CR: keep a UTF-8 sequence that crosses the cut whole on the next row.
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    int32_t lead = limit - 1;
    // Allows at most three steps back from the last byte, enough to find the lead of a four-byte
    // sequence.
    int32_t floor = limit - 4 < 0 ? 0 : limit - 4;
    while (lead > floor && IsUtf8Continuation(u[lead]))
        --lead;
    // A three-byte character starting at limit - 2 would end at limit + 1, so the row is cut
    // before it. Requiring lead above 0 prevents an empty row, on which BuildRows would loop for
    // ever.
    if (lead > 0 && lead + Utf8SequenceLength(u + lead, size_t(length - lead)) > limit)
        return lead;
    return limit;
}

TRowChain BuildRows(const char* text, int32_t length)
{
    TRowChain chain;
    int32_t pos = 0;
    bool continuation = false;
    while (pos < length) {
        int32_t n = RowCutLength(text + pos, length - pos);
        TLineNode* node = NewLineNode(text + pos, n);
        if (continuation)
            node->Marks = lmContinuation;
        // A row that does not end in CR was cut for length, so the next one continues the same
        // line.
        continuation = text[pos + n - 1] != '\r';
        node->Prev = chain.Last;
        if (chain.Last)
            chain.Last->Next = node;
        else
            chain.First = node;
        chain.Last = node;
        ++chain.Count;
        if (n > chain.MaxLength)
            chain.MaxLength = n;
        pos += n;
    }
    return chain;
}

// The caller provides n + 1 bytes in out. Each step writes one character for one or two read, so
// the result is never longer than the input: "a\r\nb\n" becomes "a\rb\r" and returns 4.
int32_t NormalizeTextForStore(char* out, const char* in, int32_t n)
{
    int32_t o = 0;
    int32_t i = 0;
    const auto* u = reinterpret_cast<const unsigned char*>(in);
    // Stops before the last character so that u[i + 1] can be read.
    while (i < n - 1) {
        unsigned char c = u[i];
        if (c >= 32 || c == '\t') {
            out[o++] = char(c);
            ++i;
        } else if (c == '\r') {
            out[o++] = '\r';
            i += (u[i + 1] == '\n') ? 2 : 1;
        } else if (c == '\n') {
            out[o++] = '\r';
            i += (u[i + 1] == '\r') ? 2 : 1;
        } else {
            out[o++] = '.';
            ++i;
        }
    }
    // Not true when a CR LF or LF CR pair has already used up the last character.
    if (i == n - 1) {
        // The last character is kept as it is, but a final LF is a line end and a NUL would end the row early.
        char c = in[i];
        out[o++] = c == '\n' ? '\r' : c == '\0' ? '.' : c;
    }
    out[o] = '\0';
    return o;
}

std::string NormalizeTextForStore(std::string_view in)
{
    if (in.empty())
        return std::string();
    // One byte more for the NUL the other overload writes; the resize below removes it.
    std::string out(in.size() + 1, '\0');
    int32_t n = NormalizeTextForStore(out.data(), in.data(), int32_t(in.size()));
    out.resize(size_t(n));
    return out;
}

// Sorts ascending in place; both bounds are inclusive, so an empty range has high below low.
void SortIntegers(int32_t* values, int32_t low, int32_t high)
{
    while (low < high) {
        int32_t i = low, j = high;
        // This form of the midpoint avoids the overflow that low + high could cause.
        int32_t pivot = values[low + (high - low) / 2];
        while (i <= j) {
            while (values[i] < pivot)
                ++i;
            while (values[j] > pivot)
                --j;
            if (i <= j) {
                int32_t t = values[i];
                values[i] = values[j];
                values[j] = t;
                ++i;
                --j;
            }
        }
        // Recurse into the smaller side, loop on the larger, so depth stays logarithmic.
        if (j - low < high - i) {
            SortIntegers(values, low, j);
            low = i;
        } else {
            SortIntegers(values, i, high);
            high = j;
        }
    }
}

void StrToBuffer(char* buffer, std::string_view text)
{
    // The buffer must have room for the text and one byte more.
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

TStateSet CharsToSet(std::string_view text)
{
    TStateSet set;
    // The cast maps bytes above 127 to 128 to 255 where plain char is signed.
    for (char c : text)
        set.Include(static_cast<unsigned char>(c));
    return set;
}

std::string ReverseString(std::string_view text)
{
    // Reverses bytes, not characters.
    return std::string(text.rbegin(), text.rend());
}
