/*
 * Builds the linked rows that hold a text. Raw text is first normalised so that every line end is
 * a single CR, then TRowBuilder cuts it after each CR or at kMaxRowLength and carries any
 * unfinished rest over to the next Append; Finish hands the chain to the caller. A row's text
 * shares one pool block with its node, while its token bytes are a separate block that the node
 * owns. Small sorting and string helpers follow.
 */
#include "editor/core/text/line_node.h"
#include "editor/core/text/row_pool.h"
#include "platform/codepage.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

bool RowNeedsLayout(const char* text, int32_t length)
{
    // Eight bytes at a time: every row of a loaded text passes here.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, text + i, 8);
        const uint64_t tabs = w ^ (kOnes * uint8_t('\t')); // a zero byte where a TAB stands
        // Subtracting 1 from a zero byte sets its top bit: a TAB gives 0, then 0xFF, and passes
        // the mask, while 'A' gives 0x48, then 0x47, and doesn't. A borrow can disturb only bytes
        // above a real zero, so the yes-or-no answer is exact.
        if ((w & kHigh) || ((tabs - kOnes) & ~tabs & kHigh))
            return true;
    }
    for (; i < length; ++i)
        if (text[i] == '\t' || (static_cast<unsigned char>(text[i]) & 0x80))
            return true;
    return false;
}

TLineNode* NewLineNode(const char* text, int32_t length)
{
    if (length < 0 || length > kMaxRowLength)
        throw std::length_error("row too long");
    // One block for node, text and closing NUL. This is why FreeLineNode calls the destructor by
    // hand and returns the block to the pool.
    auto* node = new (rowpool::Allocate(sizeof(TLineNode) + size_t(length) + 1)) TLineNode;
    if (length > 0)
        std::memcpy(node->Text, text, size_t(length));
    node->Text[length] = '\0';
    node->Length = length;
    node->Flags = lfChanged | lfRepaint;
    // The flag is set for bytes from 0x80 up too, not just for TABs.
    if (RowNeedsLayout(text, length))
        node->Flags |= lfHasTab;
    return node;
}

void SetLineNodeTokens(TLineNode* node, const uint8_t* tokens)
{
    // There is one token byte per character, so an existing array already has the right size and
    // is reused.
    if (!node->Tokens)
        node->Tokens = NewTokenBytes(node->Length);
    if (node->Length > 0)
        std::memcpy(node->Tokens, tokens, size_t(node->Length));
}

uint8_t* NewTokenBytes(int32_t length)
{
    return static_cast<uint8_t*>(rowpool::Allocate(size_t(std::max(length, 1))));
}

void AdoptLineNodeTokens(TLineNode* node, uint8_t* tokens)
{
    // The row takes ownership. The new array must come from the pool, as NewTokenBytes provides,
    // and must not be the one the row already holds, which is freed here.
    rowpool::Free(node->Tokens);
    node->Tokens = tokens;
}

void FreeTokenBytes(uint8_t* tokens) noexcept { rowpool::Free(tokens); }

void ClearLineNodeTokens(TLineNode* node)
{
    rowpool::Free(node->Tokens);
    node->Tokens = nullptr;
}

void FreeLineNode(TLineNode* node)
{
    if (!node)
        return;
    rowpool::Free(node->Tokens);
    node->~TLineNode();
    rowpool::Free(node);
}

void FreeLineNodes(TLineNode* node)
{
    while (node) {
        // Read before the node is freed. The loop frees from the given node to the end of the
        // chain.
        TLineNode* next = node->Next;
        FreeLineNode(node);
        node = next;
    }
}

int32_t LineNodeOffset(const TLineNode* node)
{
    int32_t offset = 0;
    // Adds up every earlier row, so the cost grows with the row's place in the chain; a null node
    // gives 0.
    for (const TLineNode* p = node ? static_cast<const TLineNode*>(node->Prev) : nullptr; p; p = p->Prev)
        offset += p->Length;
    return offset;
}

int32_t RowCutLength(const char* text, int32_t length)
{
    int32_t limit = length < kMaxRowLength ? length : kMaxRowLength;
    const void* cr = std::memchr(text, '\r', size_t(limit));
    // The CR belongs to the row it ends: "ab", CR, "cd" gives 3.
    if (cr)
        return int32_t(static_cast<const char*>(cr) - text) + 1;
    if (limit < kMaxRowLength || length == kMaxRowLength)
        return limit;
    // A full row without CR: keep a UTF-8 sequence that crosses the cut whole on the next row.
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    int32_t lead = limit - 1;
    int32_t floor = limit - 4 < 0 ? 0 : limit - 4;
    while (lead > floor && IsUtf8Continuation(u[lead]))
        --lead;
    // If a three-byte sequence starts on the last place before the limit, the cut moves back by
    // one and the sequence starts the next row. Requiring lead > 0 avoids a zero-length row, on
    // which Cut would never advance.
    if (lead > 0 && lead + Utf8SequenceLength(u + lead, size_t(length - lead)) > limit)
        return lead;
    return limit;
}

void TRowBuilder::AddRow(const char* text, int32_t n)
{
    TLineNode* node = NewLineNode(text, n);
    if (continuation_)
        node->Marks = lmContinuation;
    // A row without a closing CR makes the next one a continuation, even when that row comes from
    // a later Append. This reads the last character, so n must be at least 1.
    continuation_ = text[n - 1] != '\r';
    chain_.Add(node);
}

void TRowChain::Add(TLineNode* node)
{
    node->Prev = Last;
    if (Last)
        Last->Next = node;
    else
        First = node;
    Last = node;
    ++Count;
    MaxLength = std::max(MaxLength, node->Length);
}

void TRowChain::Append(TRowChain&& more)
{
    if (!more.First)
        return;
    more.First->Prev = Last;
    if (Last)
        Last->Next = more.First;
    else
        First = more.First;
    Last = more.Last;
    Count += more.Count;
    MaxLength = std::max(MaxLength, more.MaxLength);
    // Emptied so that the moved rows have a single owner.
    more = TRowChain();
}

int32_t TRowBuilder::Cut(const char* text, int32_t length, bool final)
{
    int32_t pos = 0;
    while (pos < length) {
        if (!final) {
            // Without a CR ahead, a row can be cut only with a whole UTF-8 sequence past its end in view.
            int32_t rest = length - pos;
            // A CR beyond kMaxRowLength can't end this row, so the search stops there. The 4 extra
            // bytes let RowCutLength see a whole sequence that starts just before the cut.
            if (rest < kMaxRowLength + 4 && !std::memchr(text + pos, '\r', size_t(std::min(rest, kMaxRowLength))))
                break;
        }
        int32_t n = RowCutLength(text + pos, length - pos);
        AddRow(text + pos, n);
        pos += n;
    }
    return pos;
}

void TRowBuilder::Append(const char* text, int32_t length, bool final)
{
    if (!pending_.empty()) {
        // The kept rest goes in front of the new text, so a row split between two calls is built
        // as one.
        pending_.append(text, size_t(length));
        int32_t used = Cut(pending_.data(), int32_t(pending_.size()), final);
        pending_.erase(0, size_t(used));
        return;
    }
    // With nothing kept, rows are cut straight from the caller's text and only the unfinished tail
    // is copied.
    int32_t used = Cut(text, length, final);
    pending_.assign(text + used, size_t(length - used));
}

TRowChain TRowBuilder::Finish()
{
    if (!pending_.empty()) {
        Cut(pending_.data(), int32_t(pending_.size()), true);
        pending_.clear();
    }
    TRowChain done = chain_;
    // Forgets the rows, which now belong to the caller; otherwise the destructor would free them.
    // The builder can then start on a new text.
    chain_ = TRowChain();
    continuation_ = false;
    return done;
}

TRowBuilder::~TRowBuilder()
{
    FreeLineNodes(chain_.First);
}

TRowChain BuildRows(const char* text, int32_t length)
{
    // Expects normalised text, as only CR is taken as a line end.
    TRowBuilder builder;
    builder.Append(text, length, true);
    return builder.Finish();
}

TRowChain BuildRowsFromRawText(std::string_view raw)
{
    TRowBuilder builder;
    constexpr size_t kChunk = 1 << 16;
    std::string out(kChunk + 8, '\0');
    size_t pos = 0;
    while (pos < raw.size()) {
        // End each piece on a plain character, so that the piece normalises exactly as it would
        // inside the whole text (line-end pairs and the last-character rule stay whole).
        size_t end = std::min(raw.size(), pos + kChunk);
        // If a piece ended between a CR and its LF, each would become a line end of its own. The
        // piece therefore grows past both, up to the next plain character.
        while (end < raw.size()) {
            unsigned char c = static_cast<unsigned char>(raw[end - 1]);
            if (c >= 32 || c == '\t')
                break;
            ++end;
        }
        if (end - pos + 1 > out.size())
            out.resize(end - pos + 1);
        int32_t n = NormalizeTextForStore(out.data(), raw.data() + pos, int32_t(end - pos));
        pos = end;
        // Only the last piece is final; before that an unfinished row waits for more text.
        builder.Append(out.data(), n, pos == raw.size());
    }
    return builder.Finish();
}

int32_t NormalizeTextForStore(char* out, const char* in, int32_t n)
{
    int32_t o = 0;
    int32_t i = 0;
    const auto* u = reinterpret_cast<const unsigned char*>(in);
    // Stops one short of the end so that looking at u[i + 1] stays inside the input. The output is
    // never longer than the input, so out needs n + 1 bytes with the NUL. For example "a", CR, LF,
    // "b", LF, byte 1, "c" becomes "a", CR, "b", CR, ".", "c".
    while (i < n - 1) {
        // Plain characters go eight at a time while no byte below 32 is among them.
        while (i + 8 < n) {
            uint64_t x;
            std::memcpy(&x, u + i, 8);
            // A TAB is below 32 as well, so it ends the fast run and is copied singly below.
            if ((x - 0x2020202020202020ull) & ~x & 0x8080808080808080ull)
                break;
            std::memcpy(out + o, &x, 8);
            o += 8;
            i += 8;
        }
        if (i >= n - 1)
            break;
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
    // Not reached when a line-end pair has already taken the last character, as i is then n.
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
    std::string out(in.size() + 1, '\0');
    int32_t n = NormalizeTextForStore(out.data(), in.data(), int32_t(in.size()));
    out.resize(size_t(n));
    return out;
}

void SortIntegers(int32_t* values, int32_t low, int32_t high)
{
    while (low < high) {
        int32_t i = low, j = high;
        // high is inclusive. The pivot's value stops both scans inside the range, so they need no
        // bounds checks.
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
    // The buffer must have room for the text and one more byte.
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

TStateSet CharsToSet(std::string_view text)
{
    TStateSet set;
    // The cast maps bytes from 0x80 up to 128..255 instead of negative values.
    for (char c : text)
        set.Include(static_cast<unsigned char>(c));
    return set;
}

std::string ReverseString(std::string_view text)
{
    // Works on bytes, so a multi-byte UTF-8 sequence comes out with its bytes in reverse order.
    return std::string(text.rbegin(), text.rend());
}
