/*
 * Keeps named text macros and expands the one whose name stands before the caret when the hot key
 * is pressed. Entries live in a list sorted by name, while the inherited trie holds the names
 * reversed and points back at the entries, so both have to change together. A key press tries the
 * names before the caret first and otherwise can open a pick list, whose choice comes back through
 * ExpandChosen; the text itself goes out through OnExpand. Loading fills a separate object and
 * swaps it in at the end, so a failed read leaves the current macros alone. Code templates add a
 * bracketed text file format, and auto-replace adds a set of activation keys.
 */
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/base/stream_guard.h"
#include "editor/core/base/string_scanner.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/line_node.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include "platform/safe_file.h"
#include "platform/stream_io.h"
#include "platform/strutil.h"
#include <algorithm>

namespace {

// Reversed names accept any character before them.
TQP_CharGroup AnyCharacter()
{
    TQP_CharGroup g;
    g.Negated = true;
    return g;
}

bool StartsWithText(std::string_view name, std::string_view prefix)
{
    return name.size() >= prefix.size() && SameTextAscii(name.substr(0, prefix.size()), prefix);
}

} // namespace

TMacroKeywords::TMacroKeywords(const TSwitches& switches) : switches_(switches) {}

TMacroKeywords::~TMacroKeywords() = default;

int TMacroKeywords::IndexOf(std::string_view name) const
{
    // Binary search by byte order; AddMacro keeps entries_ sorted by Name for it. The match is
    // exact, so callers fold the case of the name beforehand.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const std::unique_ptr<TMacroEntry>& e, std::string_view n) { return e->Name < n; });
    if (it != entries_.end() && (*it)->Name == name)
        return int(it - entries_.begin());
    return -1;
}

void TMacroKeywords::AddToTrie(const TMacroEntry& entry)
{
    // The name goes in reversed because HandleKey walks backward from the caret: "for" is stored
    // as "rof". The value is the entry's own address, which stays good while the list grows or is
    // swapped, since the vector moves only the owning pointers.
    AddKeyword(ReverseString(entry.Name), entry.CaseSensitive ? 1 : 0, reinterpret_cast<intptr_t>(&entry),
               TStateSet{0}, AnyCharacter());
}

void TMacroKeywords::AddMacro(std::string_view name, std::string_view description, bool caseSensitive,
                              std::string_view text)
{
    const std::string key = caseSensitive ? std::string(name) : LowerCaseAscii(name);
    const int found = IndexOf(key);
    if (found >= 0) {
        // Same name, same place in the trie: the entry is replaced where it stands.
        TMacroEntry& e = *entries_[size_t(found)];
        e.Description = std::string(description);
        e.Text = NormalizeTextForStore(text);
        // Once set, the flag stays set, even when a later call for the same key passes false.
        e.CaseSensitive = e.CaseSensitive || caseSensitive;
        return;
    }
    auto entry = std::make_unique<TMacroEntry>();
    entry->Name = key;
    entry->Description = std::string(description);
    entry->Text = NormalizeTextForStore(text);
    entry->CaseSensitive = caseSensitive;
    // The trie comes first because AddKeyword can throw, for instance when the table is full; the
    // list is then still unchanged and the new entry is simply freed.
    AddToTrie(*entry);
    auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const std::unique_ptr<TMacroEntry>& e, const std::string& n) { return e->Name < n; });
    entries_.insert(at, std::move(entry));
}

void TMacroKeywords::Clear()
{
    // The trie goes before the entries, as its values point at them and OnFreeKeyword is called
    // with those values during the clearing.
    TKeywords::Clear();
    entries_.clear();
    pickList_.reset();
}

void TMacroKeywords::Rebuild()
{
    // Only the trie is emptied here; the entries keep their addresses and are entered again.
    TKeywords::Clear();
    for (const auto& e : entries_)
        AddToTrie(*e);
}

bool TMacroKeywords::IsHotKey(uint16_t key, TShiftState shift) const
{
    return HotKeyEnabled && HotKey != 0 && ShortCut(key, shift) == HotKey;
}

void TMacroKeywords::SetEditor(TQuillopaneView* editor)
{
    editor_ = editor;
    // The callback holds the plain editor pointer, so DetachEditor must be called before that
    // editor is destroyed. ExpandMacro takes the text by value and leaves the caller's string as
    // it was.
    if (editor)
        OnExpand = [editor](TMacroKeywords& list, const std::string& name, std::string& text) {
            ExpandMacro(*editor, list, name, text);
        };
}

void TMacroKeywords::DetachEditor(TQuillopaneView* editor)
{
    // A call for an editor other than the bound one changes nothing, so one view going away does
    // not unbind another.
    if (editor_ != editor)
        return;
    pickList_.reset();
    editor_ = nullptr;
    OnExpand = nullptr;
}

// Returns true only after an expansion. Opening the pick list returns false, though consumed is
// set there too, so callers have to look at both.
bool TMacroKeywords::HandleKey(TQuillopaneView& editor, uint16_t& key, bool& consumed, TShiftState shift)
{
    if (!IsHotKey(key, shift))
        return false;
    const int32_t caret = editor.CaretPosition();
    // Names with non-ASCII letters are tried first in the page's own bytes. Those bytes are passed
    // on as the name, since ExpandMacro counts the typed name by its size: a letter of two UTF-8
    // bytes may take one byte in the store.
    if (std::string bytes; const TMacroEntry* entry = MatchInPage(editor, caret, bytes)) {
        if (!OnExpand)
            return false;
        std::string text = entry->Text;
        OnExpand(*this, bytes, text);
        consumed = switches_.ConsumeKey;
        return true;
    }
    if (editor.Store().TextLength() > 0 && caret > 0) {
        auto stream = CreateEdStreamAt(&editor, caret);
        // The caret stands after the last typed character, and the backward match has to begin on
        // that character.
        stream->Back();
        int32_t length, startPosition, startOffset;
        // The same state AddToTrie enters the names under; a set that did not meet it would match
        // nothing.
        CurrentStates = TStateSet{0};
        if (const TKeywordRecord* r = Match(*stream, 0, length, startPosition, startOffset, false)) {
            if (!OnExpand)
                return false;
            const auto* entry = reinterpret_cast<const TMacroEntry*>(r->Value);
            // A copy, because OnExpand gets the text as a modifiable reference and the stored
            // macro must not change.
            std::string text = entry->Text;
            const std::string name = entry->Name;
            OnExpand(*this, name, text);
            consumed = switches_.ConsumeKey;
            return true;
        }
    }

    // The word before the caret is gathered backward, in lower case, and then reversed: with "my
    // Fo" and the caret at 5 it becomes "of", then "fo". The position is tested before Back so
    // that the walk ends at the start of the text.
    typedPrefix_.clear();
    if (caret > 0) {
        auto stream = CreateEdStreamAt(&editor, caret - 1);
        for (;;) {
            const char c = stream->CurChar();
            if (!editor.CharIsInWord(c) && !editor.CharStartsWord(c))
                break;
            typedPrefix_ += LowCaseChar(c);
            if (stream->GetPosition() == 0)
                break;
            stream->Back();
        }
        std::reverse(typedPrefix_.begin(), typedPrefix_.end());
    }
    if (!switches_.PickList || entries_.empty())
        return false;
    // The typed part is selected so that the chosen macro replaces it; with "fo" before caret 5
    // that is 3 to 5.
    if (!typedPrefix_.empty())
        editor.SetSelection(caret - int32_t(typedPrefix_.size()), caret);
    int selected = 0;
    // Preselects the first entry containing the typed part anywhere in its name. An empty prefix
    // is found in the first entry, and without a hit the selection also stays at 0.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (LowerCaseAscii(entries_[i]->Name).find(typedPrefix_) != std::string::npos) {
            selected = int(i);
            break;
        }
    // ExpandChosen and PickListClosed work on editor_, so it has to be the view in which the key
    // was pressed.
    if (&editor != editor_)
        SetEditor(&editor);
    searchBuffer_.clear();
    if (!pickList_ || switches_.NewPickListEachTime) {
        pickList_.reset();
        // Only an editor that is also a TMacroPickListHost can supply a list; for others pickList_
        // stays null and nothing opens.
        if (auto* host = dynamic_cast<TMacroPickListHost*>(&editor))
            pickList_ = host->CreateMacroPickList(*this);
    }
    if (pickList_)
        pickList_->Open(selected);
    consumed = switches_.ConsumeKey;
    return false;
}

const TMacroEntry* TMacroKeywords::MatchInPage(TQuillopaneView& editor, int32_t caret, std::string& bytes) const
{
    // The trie holds the names' UTF-8; in an 8-bit page a name with other letters is in other bytes.
    const TCodePage page = editor.Store().CodePage();
    if (!IsEightBit(page))
        return nullptr;
    const TMacroEntry* best = nullptr;
    for (const std::unique_ptr<TMacroEntry>& e : entries_) {
        // Pure ASCII names are left to the trie.
        if (std::all_of(e->Name.begin(), e->Name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            continue;
        const std::optional<TPageBytes> name = TextToPage(e->Name, page, false);
        // Skips names the page cannot express, names longer than the text before the caret, and
        // names no longer than the best so far. The longest match therefore wins, and of equal
        // lengths the first in the list.
        if (!name || name->Bytes().size() > size_t(caret) || (best && name->Bytes().size() <= bytes.size()))
            continue;
        const int32_t n = int32_t(name->Bytes().size());
        // With the caret at 10 and a name of 3 bytes, the bytes at 7 to 9 are compared.
        const std::string before = editor.Store().GetText(caret - n, n);
        if (e->CaseSensitive ? before == name->Bytes() : SameTextAscii(before, name->Bytes())) {
            best = e.get();
            bytes = name->Bytes();
        }
    }
    return best;
}

int TMacroKeywords::IncrementalSearch(char c)
{
    auto find = [this] {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (StartsWithText(entries_[i]->Name, searchBuffer_))
                return int(i);
        return -1;
    };
    searchBuffer_ += c;
    int found = find();
    // When the longer text matches no name, the search starts afresh with the last character. With
    // "for" and "while", typing f, o, w tries "fow", finds nothing and goes on with "w". If that
    // fails as well, the result is -1 and the character stays in the buffer.
    if (found < 0) {
        searchBuffer_.assign(1, c);
        found = find();
    }
    return found;
}

void TMacroKeywords::ExpandChosen(int index)
{
    if (!editor_ || index < 0 || index >= Count())
        return;
    const TMacroEntry& entry = *entries_[size_t(index)];
    // A name without the typed part was not what the user had begun, so the selection is collapsed
    // to its end and the typed text stays; otherwise the macro replaces it.
    if (entry.Name.find(typedPrefix_) == std::string::npos) {
        const int32_t end = std::max(editor_->SelectionStart(), editor_->SelectionEnd());
        editor_->SetSelection(end, end);
    }
    std::string text = entry.Text;
    if (OnExpand)
        OnExpand(*this, std::string(), text);
}

void TMacroKeywords::PickListClosed()
{
    if (!editor_)
        return;
    // The selection made for the typed part is dropped, so that the next typed character does not
    // overwrite it.
    const int32_t end = std::max(editor_->SelectionStart(), editor_->SelectionEnd());
    editor_->SetSelection(end, end);
}

void TMacroKeywords::WriteEntries(TStream& stream) const
{
    // ReadEntries depends on this order. The case flag is not part of the format, so entries are
    // read back as case-insensitive ones.
    StreamWriteInteger(stream, int32_t(entries_.size()));
    for (const auto& e : entries_) {
        StreamWriteShortString(stream, e->Name);
        StreamWriteShortString(stream, e->Description);
        StreamWriteLongString(stream, e->Text);
    }
    StreamWriteLongString(stream, ShortCutToText(HotKey));
    StreamWriteBoolean(stream, HotKeyEnabled);
}

// Fills loaded and leaves this object alone, so an exception halfway through costs only the
// temporary.
void TMacroKeywords::ReadEntries(TStream& stream, TMacroKeywords& loaded)
{
    const int32_t count = StreamReadCount(stream, MaxRecords(stream, 6));
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = StreamReadShortString(stream);
        const std::string description = StreamReadShortString(stream);
        const std::string text = StreamReadLongString(stream);
        loaded.AddMacro(name, description, false, text);
    }
    loaded.HotKey = TextToShortCut(StreamReadLongString(stream, 255));
    loaded.HotKeyEnabled = StreamReadBoolean(stream);
}

void TMacroKeywords::SwapMacros(TMacroKeywords& other) noexcept
{
    // Trie and list are exchanged together, because the trie's values point into the list that
    // belongs to it. The hot key stays with its owner.
    SwapTrie(other);
    entries_.swap(other.entries_);
}

void TMacroKeywords::SwapContents(TMacroKeywords& other) noexcept
{
    pickList_.reset();
    SwapMacros(other);
    std::swap(HotKey, other.HotKey);
    std::swap(HotKeyEnabled, other.HotKeyEnabled);
}

void TMacroKeywords::SaveToStream(TStream& stream) const
{
    WriteEntries(stream);
}

void TMacroKeywords::LoadFromStream(TStream& stream)
{
    TMacroKeywords loaded(switches_);
    GuardedLoad(ClassName(), [&] { ReadEntries(stream, loaded); });
    // Clearing before the swap reports the old entries to this object's OnFreeKeyword; the
    // callback is not exchanged, so loaded could not report them when it is destroyed.
    Clear();
    SwapContents(loaded);
}

// Code templates.

TCodeTemplates::TCodeTemplates() : TMacroKeywords(TSwitches{true, true, true, true, true}) {}

void TCodeTemplates::Assign(const TQP_Base& source)
{
    if (!CanAssignFrom(source))
        throw EQuillopane(Format("Cannot assign %s to %s", source.ClassName(), ClassName()));
    TQP_Base::Assign(source);
}

void TCodeTemplates::DeleteTemplate(std::string_view name)
{
    const int i = IndexOf(LowerCaseAscii(name));
    if (i < 0)
        return;
    // The list is rebuilt without the entry so that the trie drops it too.
    TCodeTemplates rest;
    for (int k = 0; k < Count(); ++k)
        if (k != i)
            rest.AddMacro(Entry(k).Name, Entry(k).Description, Entry(k).CaseSensitive, Entry(k).Text);
    // SwapMacros rather than SwapContents, so the hot key and its enabled flag survive the
    // deletion.
    TMacroKeywords::Clear();
    SwapMacros(rest);
}

bool TCodeTemplates::FindTemplate(std::string_view name, std::string& text) const
{
    // When the name is unknown, text is left untouched.
    const int i = IndexOf(LowerCaseAscii(name));
    if (i < 0)
        return false;
    text = Entry(i).Text;
    return true;
}

namespace {

constexpr int64_t kMaxTemplateFile = int64_t(64) << 20;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Text lines that would read as a header get this in front.
constexpr std::string_view kBracketEscape = "[]";

} // namespace

void TCodeTemplates::LoadFromFile(const std::string& path)
{
    std::string data;
    try {
        data = ReadWholeFile(path, kMaxTemplateFile);
    } catch (const EFOpenError&) {
        throw EFOpenError(Format("Cannot open file \"%s\" for reading", path.c_str()));
    }
    TCodeTemplates loaded;
    const size_t n = data.size();
    size_t i = 0;
    for (;;) {
        // Anything before the first '[' is skipped. On later rounds i already stands on the next
        // header's bracket or at the end of the data.
        i = data.find('[', i);
        if (i == std::string::npos)
            break;
        ++i;
        size_t start = i;
        while (i < n && !IsLineEnd(data[i]) && data[i] != ']' && data[i] != '|')
            ++i;
        const std::string name = Trim(std::string_view(data).substr(start, i - start));
        std::string description;
        if (i < n && data[i] == '|') {
            start = ++i;
            while (i < n && !IsLineEnd(data[i]) && data[i] != ']')
                ++i;
            description = Trim(std::string_view(data).substr(start, i - start));
        }
        if (i < n && data[i] == ']')
            ++i;
        // Two characters cover the header's own "\r\n" and no more, so a blank first line of the
        // text after it is kept.
        for (int k = 0; k < 2 && i < n && IsLineEnd(data[i]); ++k)
            ++i;
        std::string text;
        bool firstLine = true;
        // Here i is at the start of a line, so a '[' further along a line does not end the text. A
        // line starting with "[]" is escaped text and not a header.
        while (i < n && !(data[i] == '[' && std::string_view(data).substr(i, 2) != kBracketEscape)) {
            size_t end = i;
            while (end < n && !IsLineEnd(data[end]))
                ++end;
            std::string_view line = std::string_view(data).substr(i, end - i);
            if (line.substr(0, 2) == kBracketEscape)
                line.remove_prefix(2);
            // The break goes in front of each line but the first, so the one closing the last line
            // adds nothing: "a\r\nb\r\n" is read as "a\r\nb".
            if (!firstLine)
                text += "\r\n";
            text += line;
            firstLine = false;
            // Takes "\r\n", a lone '\r' or a lone '\n' as one line end.
            if (end < n && data[end] == '\r') {
                ++end;
                if (end < n && data[end] == '\n')
                    ++end;
            } else if (end < n) {
                ++end;
            }
            i = end;
        }
        loaded.AddMacro(name, description, false, text);
    }
    TMacroKeywords::Clear();
    SwapMacros(loaded);
}

void TCodeTemplates::SaveToFile(const std::string& path) const
{
    std::string out;
    for (int k = 0; k < Count(); ++k) {
        const TMacroEntry& e = Entry(k);
        out += "[" + e.Name + " | " + e.Description + "]\r\n";
        if (e.Text.empty())
            continue;
        size_t start = 0;
        for (;;) {
            const size_t cr = e.Text.find('\r', start);
            std::string_view line = std::string_view(e.Text).substr(start, cr == std::string::npos ? std::string::npos : cr - start);
            // The escape goes in front of the line, so "[x" is written as "[][x" and LoadFromFile
            // takes the two characters off again.
            if (!line.empty() && line[0] == '[')
                out += kBracketEscape;
            out += line;
            out += "\r\n";
            if (cr == std::string::npos)
                break;
            start = cr + 1;
        }
    }
    WriteFileAtomically(path, out);
}

// Auto-replace.

TAutoReplace::TAutoReplace() : TMacroKeywords(TSwitches{true, false, false, false, false})
{
    SetActivationKeys(kDefaultActivationKeys);
}

// Turns the key text into distinct codes laid out like VkKeyScan results: the virtual key in the
// low byte, with 256 for Shift, 512 for Ctrl and 1024 for Alt. IsActivationKey builds its code the
// same way.
std::vector<int32_t> ParseActivationKeys(std::string_view text)
{
    std::vector<int32_t> codes;
    auto add = [&codes](int32_t code) {
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    };
    TStringScanner sc(text);
    while (!sc.Eof()) {
        const char c = sc.CurChar();
        sc.Next();
        // A backslash at the very end has nothing to escape and counts as the backslash key
        // itself.
        if (c != '\\' || sc.Eof()) {
            add(VkKeyScan(c));
            continue;
        }
        const char d = sc.CurChar();
        sc.Next();
        switch (LowCaseChar(d)) {
        case 'n':
        case 'r': add(VK_RETURN); break;
        case 's': add(VK_SPACE); break;
        case 't': add(VK_TAB); break;
        case '{': {
            std::string name;
            while (!sc.Eof() && sc.CurChar() != '}') {
                const char k = sc.CurChar();
                // Other characters are dropped and letters folded, so "\{Page Up}" looks up
                // "pageup".
                if ((k >= '0' && k <= '9') || (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z'))
                    name += LowCaseChar(k);
                sc.Next();
            }
            if (sc.Eof())
                throw EQuillopane("Bad key specifier");
            sc.Next();
            add(KeyNameToVirtualKey(name));
            break;
        }
        // The escape drops the shift state and keeps the bare key. On a US layout "!" gives 305,
        // which needs Shift, while "\!" gives 49, the 1 key alone.
        default: add(VkKeyScan(d) & 0xFF); break;
        }
    }
    return codes;
}

void TAutoReplace::SetActivationKeys(std::string_view text)
{
    // Parsed before the members are touched, so a bad specifier throws with the old text and codes
    // still in place.
    std::vector<int32_t> codes = ParseActivationKeys(text);
    activationText_ = std::string(text);
    activationCodes_.swap(codes);
}

bool TAutoReplace::IsActivationKey(uint16_t key, TShiftState shift) const
{
    if (!HotKeyEnabled || activationText_.empty())
        return false;
    int32_t code = 0;
    // Modifiers have to match exactly: Space is 32, but Shift with Space makes 288 and is a
    // different key.
    if (key <= 0xFF) {
        code = key;
        if (shift & ssShift)
            code += 256;
        if (shift & ssCtrl)
            code += 512;
        if (shift & ssAlt)
            code += 1024;
    }
    return std::find(activationCodes_.begin(), activationCodes_.end(), code) != activationCodes_.end();
}

void TAutoReplace::Clear()
{
    TMacroKeywords::Clear();
    SetActivationKeys(kDefaultActivationKeys);
}

void TAutoReplace::SaveToStream(TStream& stream) const
{
    WriteEntries(stream);
    // The text goes out as a short string; a cut must not leave a "\{" without its "}".
    std::string text = activationText_.substr(0, 255);
    if (text.size() < activationText_.size()) {
        // If the cut falls inside a specifier, as in "\{pag", everything from its "\{" on is
        // dropped; otherwise parsing the text on load would throw.
        const size_t open = text.rfind("\\{");
        if (open != std::string::npos && text.find('}', open) == std::string::npos)
            text.resize(open);
    }
    StreamWriteShortString(stream, text);
}

void TAutoReplace::LoadFromStream(TStream& stream)
{
    TAutoReplace loaded;
    GuardedLoad(ClassName(), [&] {
        ReadEntries(stream, loaded);
        // Read inside the guarded block, so a bad key text fails the load before anything in this
        // object has changed.
        loaded.SetActivationKeys(StreamReadShortString(stream));
    });
    TMacroKeywords::Clear();
    SwapContents(loaded);
}

void TAutoReplace::SwapContents(TMacroKeywords& other) noexcept
{
    TMacroKeywords::SwapContents(other);
    // The text and the codes parsed from it move as a pair; a partner of another class has
    // neither, and only the base part is exchanged.
    if (auto* o = dynamic_cast<TAutoReplace*>(&other)) {
        activationText_.swap(o->activationText_);
        activationCodes_.swap(o->activationCodes_);
    }
}
