/*
 * Presents the editor's text as a list of lines without keeping a copy, so each call reads or
 * changes the editor's current text. Single-line edits first set the editor's selection through a
 * message and then replace it, which means they move the caret and lose the user's selection.
 * Whole-text changes go through the editor's stream loading instead. The only state held here is
 * the nesting count that pairs the calls switching redrawing off and on.
 */
#include "editor/control/quillopane_strings.h"
#include "editor/control/quillopane.h"
#include "editor/control/quillopane_messages.h"
#include "platform/streams.h"
#include <cstring>

int32_t TQuillopaneStrings::Count()
{
    if (editor_.Perform(WM_GETTEXTLENGTH, 0, 0) == 0)
        return 0;
    return int32_t(editor_.Perform(EM_GETLINECOUNT, 0, 0));
}

std::string TQuillopaneStrings::Get(int32_t i)
{
    std::string buffer(size_t(kMaxLine) + 2, '\0');
    // EM_GETLINE reads the buffer's capacity from its first 16-bit word, so the size must be
    // stored before the call. The returned count then trims the buffer, and a count of 0 drops the
    // size word too.
    const uint16_t size = kMaxLine;
    std::memcpy(buffer.data(), &size, sizeof size);
    const intptr_t n = editor_.Perform(EM_GETLINE, uintptr_t(i), reinterpret_cast<intptr_t>(buffer.data()));
    buffer.resize(size_t(n));
    return buffer;
}

void TQuillopaneStrings::SelectLine(int32_t i, bool withLineEnd)
{
    const intptr_t start = editor_.Perform(EM_LINEINDEX, uintptr_t(i), 0);
    // EM_LINELENGTH takes a character offset within the row, not a row index, hence start.
    intptr_t end = start + editor_.Perform(EM_LINELENGTH, uintptr_t(start), 0);
    // The last row has no successor to mark its end, so only its own characters are selected and
    // the break before it stays.
    if (withLineEnd && i + 1 < Count())
        end = editor_.Perform(EM_LINEINDEX, uintptr_t(i + 1), 0);
    editor_.Perform(EM_SETSEL, uintptr_t(start), end);
}

void TQuillopaneStrings::Put(int32_t i, const std::string& text)
{
    if (i < 0 || i >= Count())
        return;
    SelectLine(i, false);
    editor_.Perform(EM_REPLACESEL, 0, reinterpret_cast<intptr_t>(text.c_str()));
}

void TQuillopaneStrings::Insert(int32_t i, const std::string& text)
{
    const int32_t count = Count();
    if (i < 0 || i > count)
        return;
    std::string inserted;
    if (i < count) {
        const intptr_t start = editor_.Perform(EM_LINEINDEX, uintptr_t(i), 0);
        editor_.Perform(EM_SETSEL, uintptr_t(start), start);
        inserted = text + "\r\n";
    } else {
        const intptr_t start = count > 0 ? editor_.Perform(EM_LINEINDEX, uintptr_t(count - 1), 0) : 0;
        const intptr_t length = count > 0 ? editor_.Perform(EM_LINELENGTH, uintptr_t(start), 0) : 0;
        editor_.Perform(EM_SETSEL, uintptr_t(start + length), start + length);
        // A filled last row needs a break first: with "abc" at offset 10 the caret goes to 13 and
        // "\r" plus the text follows. An empty last row takes the text directly, and empty text
        // there becomes a lone break.
        inserted = length > 0 ? "\r" + text : (text.empty() ? std::string("\r") : text);
    }
    editor_.Perform(EM_REPLACESEL, 0, reinterpret_cast<intptr_t>(inserted.c_str()));
}

void TQuillopaneStrings::Delete(int32_t i)
{
    if (i < 0 || i >= Count())
        return;
    SelectLine(i, true);
    editor_.Perform(EM_REPLACESEL, 0, 0);
}

void TQuillopaneStrings::Clear() { editor_.Clear(); }

std::string TQuillopaneStrings::GetText()
{
    TMemoryStream out;
    editor_.WriteRange(1, out, 0, editor_.Store().TextLength());
    return std::move(out.Data());
}

void TQuillopaneStrings::SetText(const std::string& text)
{
    std::string crlf;
    crlf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            crlf += "\r\n";
            // Two different break characters in a row count as one break, two equal ones as two:
            // "a\n\rb" gives one CR LF, "a\n\nb" gives two.
            if (i + 1 < text.size() && text[i + 1] == (c == '\r' ? '\n' : '\r'))
                ++i;
        } else {
            crlf += c;
        }
    }
    if (crlf == GetText())
        return;
    TMemoryStream stream(std::move(crlf));
    editor_.LoadFromStream(stream);
}

void TQuillopaneStrings::Assign(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    TMemoryStream stream(std::move(text));
    editor_.LoadFromStream(stream);
}

void TQuillopaneStrings::AddStrings(const std::vector<std::string>& lines)
{
    BeginUpdate();
    for (const std::string& line : lines)
        Add(line);
    EndUpdate();
}

void TQuillopaneStrings::LoadFromStream(TStream& stream) { editor_.LoadFromStream(stream); }
void TQuillopaneStrings::SaveToStream(TStream& stream) { editor_.SaveToStream(&stream); }
void TQuillopaneStrings::LoadFromFile(const std::string& fileName) { editor_.LoadFromFile(fileName); }
void TQuillopaneStrings::SaveToFile(const std::string& fileName) { editor_.SaveToFile(fileName); }

void TQuillopaneStrings::BeginUpdate()
{
    if (updateCount_++ == 0)
        editor_.Perform(WM_SETREDRAW, 0, 0);
}

void TQuillopaneStrings::EndUpdate()
{
    // An unmatched call is ignored, and an inner one only lowers the count, as from 2 to 1.
    if (updateCount_ == 0 || --updateCount_ > 0)
        return;
    editor_.Perform(WM_SETREDRAW, 1, 0);
    editor_.viewport()->update();
}
