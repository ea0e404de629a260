/*
 * Holds the settings of one scheme or editor, lays rows out with their tabs spread, and writes and
 * reads the stream form. Plain values sit in one base struct, so resetting assigns a fresh copy of
 * it and loading swaps it whole. Changes to the keyword tables are prepared on a copy, from which
 * a new lookup is built before either is installed, so tables and lookup agree. Style fonts are
 * shared by the registered users: the first one brings them into being and the last one to leave
 * frees them. Saving and reading walk the same fields in the same order, under the same version
 * checks.
 */
#include "editor/core/lang/qp_settings.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/base/stream_guard.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/macro_keywords.h"
#include "editor/core/text/line_node.h"
#include "platform/codepage.h"
#include "platform/stream_io.h"
#include "platform/strutil.h"
#include <algorithm>

namespace {

// Stands for "any character may end the word": filling every byte with 0xFF sets each bit of the
// set.
TStateSet AllCharacters()
{
    TStateSet all;
    all.Bits.fill(0xFF);
    return all;
}

} // namespace

// The three owned objects must exist before the body runs, because Reset dereferences all of them.
TQP_Settings::TQP_Settings()
    : autoReplace_(std::make_unique<TAutoReplace>()),
      templates_(std::make_unique<TCodeTemplates>()),
      keyController_(std::make_unique<TKeyboardActionContoller>())
{
    Reset();
}

// Defined here and not in the header, where the owned list classes are only forward-declared and
// unique_ptr could not delete them.
TQP_Settings::~TQP_Settings() = default;

// The registered users and the stream version survive. The style fonts are dropped and not made
// again here, so StyleFonts() gives null until the next RebuildFonts.
void TQP_Settings::Reset()
{
    fonts_.reset();
    static_cast<TQP_SettingsValues&>(*this) = TQP_SettingsValues();
    printerFonts_ = false;
    keyController_->Assign(DefaultKeyController());
    autoReplace_->Clear();
    templates_->Clear();
}

void TQP_Settings::AddUser(TQuillopaneView* user)
{
    // A user is listed at most once, so a single RemoveUser is enough to take it out however often
    // it was added.
    if (!user || std::find(users_.begin(), users_.end(), user) != users_.end())
        return;
    users_.push_back(user);
    // Later users share the fonts that are already there; only the step from none to one builds
    // them.
    if (users_.size() == 1)
        RebuildFonts();
}

void TQP_Settings::RemoveUser(TQuillopaneView* user)
{
    auto it = std::find(users_.begin(), users_.end(), user);
    // Removing a user that was never added changes nothing, and in particular does not free the
    // fonts.
    if (it == users_.end())
        return;
    users_.erase(it);
    if (users_.empty())
        fonts_.reset();
}

void TQP_Settings::RebuildFonts()
{
    if (users_.empty())
        return;
    // Only a view can create the font object, so the users are asked in the order they were added
    // until one returns non-null. Once it exists it is kept, and later calls merely refill it from
    // the current styles. If no user supplies one, fonts_ stays null.
    if (!fonts_)
        for (TQuillopaneView* user : users_)
            if ((fonts_ = user->CreateStyleFonts()))
                break;
    if (fonts_)
        fonts_->Rebuild(*this);
}

void TQP_Settings::SetTabDefault(int32_t width)
{
    // Checked before the assignment, so a refused width leaves the old one in force. Tab stops
    // past the last tab column are multiples of this value, which therefore has to be positive.
    if (width < 1)
        throw EQuillopane("=Illegal default tab stop value, must be > 0");
    tabDefault_ = width;
}

void TQP_Settings::SetEditableStyle(int n, const TQP_EditableStyle& style)
{
    if (n < 1 || n > kEditableStyles)
        return;
    // Slot numbers start at 1 and the array at 0, so slot 50 is element 49.
    TQP_EditableStyle& slot = editable_[size_t(n - 1)];
    slot.Name = style.Name.substr(0, 25);
    slot.StyleIndex = style.StyleIndex;
}

TQP_EditableStyle TQP_Settings::GetEditableStyle(int n) const
{
    if (n < 1 || n > kEditableStyles)
        return {};
    return editable_[size_t(n - 1)];
}

bool TQP_Settings::HasHotspots() const
{
    // A hotspot flag on an entry that is not in use does not count.
    return std::any_of(styles_.begin(), styles_.end(), [](const TQP_StyleEntry& e) { return e.Used && e.Hotspot; });
}

void TQP_Settings::SetTabColumn(int i, int32_t column)
{
    // Unlike SetTabColumns this does not sort, so a caller that sets columns singly has to keep
    // them ascending itself. An index outside 0..31 is ignored.
    if (i >= 0 && i < kTabColumns)
        tabColumns_[size_t(i)] = column;
}

void TQP_Settings::SetTabColumns(const std::array<int32_t, kTabColumns>& columns)
{
    tabColumns_ = columns;
    // The first -1 ends the used part, and whatever follows stays where it is: 8, 4, -1, 20
    // becomes 4, 8, -1, 20. Without a -1 the whole array is sorted.
    auto end = std::find(tabColumns_.begin(), tabColumns_.end(), -1);
    std::sort(tabColumns_.begin(), end);
}

// Walks the row once, growing the text and both maps together while column tracks the next free
// display column. With tab width 8 and no tab columns, "ab", TAB, "c" gives "ab", six blanks, "c";
// CharToCol is 0, 1, 2, 8, 9, ColToChar is 0, 1, six times 2, 3, 4, and Columns is 9.
void TQP_Settings::ExpandTabs(const TLineNode& row, int32_t selStart, int32_t selEnd, TTabLayout& layout,
                              TCodePage page) const
{
    const int32_t length = row.Length;
    const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(row.Text));
    const bool tokens = row.Tokens != nullptr;
    auto reserve = [](auto& buffer, size_t needed) {
        // The buffers grow in steps of 2048 cells.
        if (buffer.capacity() < needed)
            buffer.reserve((needed / 2048 + 1) * 2048);
    };
    // Everything in layout is overwritten, so one object can serve row after row; clearing the
    // vectors keeps their capacity.
    layout.Page = page;
    layout.Text.clear();
    layout.Tokens.clear();
    layout.CharToCol.clear();
    layout.ColToChar.clear();
    reserve(layout.Text, size_t(length) + 1);
    reserve(layout.CharToCol, size_t(length) + 1);
    reserve(layout.ColToChar, size_t(length) + 1);
    if (tokens)
        reserve(layout.Tokens, size_t(length) + 1);

    const bool hasTab = (row.Flags & lfHasTab) != 0;
    int32_t column = 0;
    for (int32_t i = 0; i < length;) {
        if (hasTab && text[i] == '\t') {
            // The next stop lies past column, so a TAB takes at least one cell. All its cells map
            // back to the TAB's own byte and repeat its token, which keeps Tokens parallel to
            // Text.
            const int32_t stop = NextTabColumn(column);
            const size_t cells = size_t(stop - column);
            // Room for the blanks plus the rest of the row, since the first reservation counted a
            // TAB as a single cell.
            reserve(layout.Text, layout.Text.size() + cells + size_t(length - i));
            reserve(layout.ColToChar, layout.ColToChar.size() + cells + size_t(length - i));
            layout.CharToCol.push_back(column);
            layout.Text.append(cells, ' ');
            if (tokens)
                layout.Tokens.insert(layout.Tokens.end(), cells, row.Tokens[i]);
            layout.ColToChar.insert(layout.ColToChar.end(), cells, i);
            column = stop;
            ++i;
            continue;
        }
        // A UTF-8 sequence is one character of one column, or two for a wide one.
        int n = 1;
        const int width = hasTab ? PageCharColumns(page, text + i, size_t(length - i), n) : 1;
        // Each byte of a sequence gets the column where the sequence starts, while ColToChar gets
        // one entry per column, pointing at the first byte. Three bytes in two columns thus add
        // three entries to CharToCol and two to ColToChar.
        for (int k = 0; k < n; ++k) {
            layout.CharToCol.push_back(column);
            layout.Text.push_back(char(text[i + k]));
            if (tokens)
                layout.Tokens.push_back(row.Tokens[i + k]);
        }
        layout.ColToChar.insert(layout.ColToChar.end(), size_t(width), i);
        column += width;
        i += n;
    }
    // The closing entries let the position just after the last byte be mapped in both directions
    // without a special case.
    layout.CharToCol.push_back(column);
    layout.ColToChar.push_back(length);
    layout.Columns = column;
    // Zero and negative ends pass through unchanged. An end past the row keeps its distance: in
    // the nine-column example above, of four bytes, byte offset 6 becomes column 9 + 2 = 11.
    auto toColumn = [&](int32_t end) {
        if (end <= 0)
            return end;
        return end >= length ? column + (end - length) : layout.CharToCol[size_t(end)];
    };
    layout.SelStart = toColumn(selStart);
    layout.SelEnd = toColumn(selEnd);
}

// With TABs allowed and stops every 8 columns, filling from 2 to 10 gives one TAB, reaching 8, and
// two blanks, as the next stop at 16 would overshoot. Nothing is returned when to is not beyond
// from.
std::string TQP_Settings::InsertFill(int32_t from, int32_t to) const
{
    std::string fill;
    int32_t column = from;
    if (HasOption(qpoUseTAB))
        for (int32_t stop = NextTabColumn(column); stop <= to && stop > column; stop = NextTabColumn(column)) {
            fill += '\t';
            column = stop;
        }
    if (to > column)
        fill.append(size_t(to - column), ' ');
    return fill;
}

// Touches no settings object, so a word that AddKeyword refuses leaves the caller's tables and
// lookup as they were.
std::unique_ptr<TKeywords> TQP_Settings::BuildLookup(const std::vector<TKeywordDefinitions>& tables)
{
    if (tables.empty())
        return nullptr;
    auto lookup = std::make_unique<TKeywords>();
    for (const TKeywordDefinitions& t : tables) {
        TQP_CharGroup group;
        if (t.WordEnd.empty())
            group.AddSet(AllCharacters());
        else
            group.Parse(t.WordEnd, 1);
        // Empty words stay in the table, and so in the stream, but are not put in the lookup.
        for (const auto& [word, value] : t.Words)
            if (!word.empty())
                lookup->AddKeyword(word, t.CaseFlag, value, t.States, group);
    }
    return lookup;
}

// Stored tables never share a state: each new one is compared with those present, and one equal to
// an existing set cannot overlap the others. This is why the search may stop at the first equal
// set.
void TQP_Settings::AddKeywordTable(const TStateSet& states, std::string_view wordEnd, uint8_t caseSensitive,
                                   const std::vector<std::pair<std::string, int32_t>>& words)
{
    TKeywordDefinitions table;
    table.States = states.IsEmpty() ? TStateSet{0} : states;
    table.WordEnd = std::string(wordEnd);
    table.CaseFlag = caseSensitive;
    table.Words = words;

    // All changes go to this copy, because both the overlap check and BuildLookup can throw.
    std::vector<TKeywordDefinitions> tables = keywordTables_;
    size_t slot = tables.size();
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].States == table.States) {
            slot = i;
            break;
        }
        if (tables[i].States.Intersects(table.States))
            throw EKeywords("Ambigious key table state definition");
    }
    // Comes after the overlap check, so a table that overlaps the last one is refused even though
    // it would have replaced it. With 21 tables stored, the slot becomes index 20.
    if (slot == tables.size() && tables.size() >= size_t(kMaxKeywordTables))
        slot = tables.size() - 1;
    if (slot == tables.size())
        tables.push_back(std::move(table));
    else
        tables[slot] = std::move(table);
    // The last step that may fail; the swap and the pointer move after it do not throw.
    std::unique_ptr<TKeywords> lookup = BuildLookup(tables);
    keywordTables_.swap(tables);
    keywordLookup_ = std::move(lookup);
}

void TQP_Settings::SetKeywordTablesCase(uint8_t caseSensitive)
{
    // Only the flags change in this copy. The words keep the spelling they were added with, so the
    // lookup can be built again under either setting.
    std::vector<TKeywordDefinitions> tables = keywordTables_;
    bool changed = false;
    for (TKeywordDefinitions& t : tables) {
        changed = changed || t.CaseFlag != caseSensitive;
        t.CaseFlag = caseSensitive;
    }
    // Spares a rebuild when every table already has the flag, which includes having no tables.
    if (!changed)
        return;
    std::unique_ptr<TKeywords> lookup = BuildLookup(tables);
    keywordTables_.swap(tables);
    keywordLookup_ = std::move(lookup);
}

// The stream form.

void TQP_Settings::SaveToStream(TStream& stream) const
{
    // ReadFrom must take every field in exactly this order and width. The stream version itself is
    // not written, so the reader has to be set to the version used here.
    StreamWriteLongString(stream, exampleText_);
    StreamWriteLongString(stream, languageName_);
    StreamWriteLongString(stream, wrapOverride_);
    for (int32_t v : {int32_t(options_), margin_, rightMargin_, wrapAtColumn_, gutter_, indentStep_, marginColor_,
                      gutterColor_, selTextColor_, selTextBack_, tabDefault_})
        StreamWriteInteger(stream, v);

    // Style 0 starts used, so a style 0 that is not must be written to stay so.
    const auto stored = [this](size_t i) { return styles_[i].Used || i == 0; };
    // The count goes ahead of the records, so it has to use the same test as the loop that writes
    // them.
    int32_t styleCount = 0;
    for (size_t i = 0; i < styles_.size(); ++i)
        styleCount += stored(i) ? 1 : 0;
    StreamWriteInteger(stream, styleCount);
    for (size_t i = 0; i < styles_.size(); ++i) {
        const TQP_StyleEntry& e = styles_[i];
        if (!stored(i))
            continue;
        StreamWriteByte(stream, uint8_t(i));
        StreamWriteByte(stream, e.FontStyle);
        StreamWriteInteger(stream, e.ForeColor);
        StreamWriteInteger(stream, e.BackColor);
        StreamWriteByte(stream, e.ForeDefault);
        StreamWriteByte(stream, e.BackDefault);
        StreamWriteByte(stream, e.Hotspot);
        StreamWriteBoolean(stream, e.Used);
    }

    // Zero entries are left out because a fresh object, which is what loading fills, already has
    // zero there.
    StreamWriteInteger(stream, int32_t(std::count_if(tokenMap_.begin(), tokenMap_.end(), [](uint8_t v) { return v != 0; })));
    for (size_t i = 0; i < tokenMap_.size(); ++i)
        if (tokenMap_[i]) {
            StreamWriteByte(stream, uint8_t(i));
            StreamWriteByte(stream, tokenMap_[i]);
        }

    // Slot numbers are not written. Reading fills the slots from 1 upwards, so names in slots 1
    // and 3 come back in 1 and 2.
    StreamWriteInteger(stream, int32_t(std::count_if(editable_.begin(), editable_.end(),
                                                     [](const TQP_EditableStyle& e) { return !e.Name.empty(); })));
    for (const TQP_EditableStyle& e : editable_)
        if (!e.Name.empty()) {
            StreamWriteLongString(stream, e.Name);
            StreamWriteByte(stream, e.StyleIndex);
        }

    for (int32_t c : tabColumns_)
        StreamWriteInteger(stream, c);

    StreamWriteLongString(stream, fontName_);
    StreamWriteInteger(stream, fontSize_);
    StreamWriteByte(stream, charset_);
    StreamWriteByte(stream, marginDefault_);
    StreamWriteByte(stream, selTextDefault_);
    StreamWriteByte(stream, selBackDefault_);
    StreamWriteByte(stream, gutterDefault_);

    StreamWriteInteger(stream, int32_t(keywordTables_.size()));
    for (const TKeywordDefinitions& t : keywordTables_) {
        StreamWriteStateSet(stream, t.States);
        StreamWriteLongString(stream, t.WordEnd);
        StreamWriteInteger(stream, t.CaseFlag);
        StreamWriteInteger(stream, int32_t(t.Words.size()));
        for (const auto& [word, value] : t.Words) {
            StreamWriteLongString(stream, word);
            StreamWriteInteger(stream, value);
        }
    }

    autoReplace_->SaveToStream(stream);
    templates_->SaveToStream(stream);
    keyController_->SaveToStream(stream);

    // At version 50 or below the stream ends with the key controller, at 51 the gutter font
    // follows, and from 52 on the capitalisation table too. The default version writes everything.
    if (streamVersion_ > 50) {
        StreamWriteLongString(stream, gutterFont_.Name);
        StreamWriteInteger(stream, gutterFont_.Size);
        StreamWriteByte(stream, gutterFont_.Charset);
        StreamWriteInteger(stream, gutterFont_.Color);
        StreamWriteByte(stream, gutterFont_.Style);
    }
    if (streamVersion_ > 51) {
        StreamWriteInteger(stream, int32_t(std::count_if(caps_.begin(), caps_.end(), [](uint8_t v) { return v != 0; })));
        for (size_t i = 0; i < caps_.size(); ++i)
            if (caps_[i]) {
                StreamWriteByte(stream, uint8_t(i));
                StreamWriteByte(stream, caps_[i]);
            }
    }
}

// Assigns fields as it goes, so an error midway leaves the object half filled. Call it only on a
// fresh object, as LoadFromStream does; the records left out when saving also rely on the defaults
// being there.
void TQP_Settings::ReadFrom(TStream& stream)
{
    // Names and texts of a settings object are small; the example text may be a page or two.
    constexpr int64_t kMaxText = int64_t(16) << 20;
    constexpr int64_t kMaxName = 4096;
    exampleText_ = StreamReadLongString(stream, kMaxText);
    // Through the setters, which cut both strings to 35 characters as they do for other callers.
    SetLanguageName(StreamReadLongString(stream, kMaxName));
    SetWrapOverride(StreamReadLongString(stream, kMaxName));
    options_ = uint32_t(StreamReadInteger(stream));
    margin_ = StreamReadInteger(stream);
    rightMargin_ = StreamReadInteger(stream);
    wrapAtColumn_ = StreamReadInteger(stream);
    gutter_ = StreamReadInteger(stream);
    indentStep_ = StreamReadInteger(stream);
    marginColor_ = StreamReadInteger(stream);
    gutterColor_ = StreamReadInteger(stream);
    selTextColor_ = StreamReadInteger(stream);
    selTextBack_ = StreamReadInteger(stream);
    const int32_t tabDefault = StreamReadInteger(stream);
    // SetTabDefault refuses the same values, but here the failure is reported as a read error.
    if (tabDefault < 1)
        throw EReadError("Invalid default tab stop");
    tabDefault_ = tabDefault;

    // The count is capped by the number of styles as well as by MaxRecords for the stream.
    int32_t count = StreamReadCount(stream, std::min(256, MaxRecords(stream, 17)));
    for (int32_t k = 0; k < count; ++k) {
        TQP_StyleEntry e;
        const uint8_t index = StreamReadByte(stream);
        e.FontStyle = StreamReadByte(stream);
        e.ForeColor = StreamReadInteger(stream);
        e.BackColor = StreamReadInteger(stream);
        e.ForeDefault = StreamReadByte(stream) != 0;
        e.BackDefault = StreamReadByte(stream) != 0;
        e.Hotspot = StreamReadByte(stream) != 0;
        e.Used = StreamReadBoolean(stream);
        // A byte index cannot leave the 256 entries; if an index occurs twice, the later record
        // wins.
        styles_[index] = e;
    }

    count = StreamReadCount(stream, std::min(256, MaxRecords(stream, 2)));
    for (int32_t k = 0; k < count; ++k) {
        const uint8_t token = StreamReadByte(stream);
        tokenMap_[token] = StreamReadByte(stream);
    }

    count = StreamReadCount(stream, std::min(kEditableStyles, MaxRecords(stream, 5)));
    for (int32_t k = 0; k < count; ++k) {
        TQP_EditableStyle e;
        e.Name = StreamReadLongString(stream, kMaxName);
        e.StyleIndex = StreamReadByte(stream);
        SetEditableStyle(k + 1, e);
    }

    // Stored as read, without the sorting of SetTabColumns.
    for (int32_t& c : tabColumns_)
        c = StreamReadInteger(stream);

    fontName_ = StreamReadLongString(stream, kMaxName);
    fontSize_ = StreamReadInteger(stream);
    charset_ = StreamReadByte(stream);
    marginDefault_ = StreamReadByte(stream) != 0;
    selTextDefault_ = StreamReadByte(stream) != 0;
    selBackDefault_ = StreamReadByte(stream) != 0;
    gutterDefault_ = StreamReadByte(stream) != 0;

    count = StreamReadCount(stream, std::min(kMaxKeywordTables, MaxRecords(stream, 44)));
    for (int32_t k = 0; k < count; ++k) {
        const TStateSet states = StreamReadStateSet(stream);
        const std::string wordEnd = StreamReadLongString(stream, kMaxName);
        const int32_t caseFlag = StreamReadInteger(stream);
        // The word count has no fixed limit of its own, so the MaxRecords bound is what keeps the
        // reserve below in proportion to the stream.
        const int32_t words = StreamReadCount(stream, MaxRecords(stream, 8));
        std::vector<std::pair<std::string, int32_t>> list;
        list.reserve(size_t(words));
        for (int32_t w = 0; w < words; ++w) {
            std::string word = StreamReadLongString(stream, kMaxName);
            const int32_t value = StreamReadInteger(stream);
            list.emplace_back(std::move(word), value);
        }
        // Loaded tables pass the same checks as added ones: overlapping states raise EKeywords,
        // and an empty set becomes {0}. The lookup is rebuilt after each table.
        AddKeywordTable(states, wordEnd, uint8_t(caseFlag), list);
    }

    autoReplace_->LoadFromStream(stream);
    templates_->LoadFromStream(stream);
    keyController_->LoadFromStream(stream);

    // For a lower version the fields simply keep the defaults of the fresh object.
    if (streamVersion_ > 50) {
        TQP_FontData f;
        f.Name = StreamReadLongString(stream, kMaxName);
        f.Size = StreamReadInteger(stream);
        f.Charset = StreamReadByte(stream);
        f.Color = StreamReadInteger(stream);
        f.Style = StreamReadByte(stream);
        gutterFont_ = f;
    }
    if (streamVersion_ > 51) {
        count = StreamReadCount(stream, std::min(256, MaxRecords(stream, 2)));
        for (int32_t k = 0; k < count; ++k) {
            const uint8_t index = StreamReadByte(stream);
            caps_[index] = StreamReadByte(stream);
        }
    }
}

void TQP_Settings::LoadFromStream(TStream& stream)
{
    // Reading into a separate object is what leaves this one untouched when the stream is damaged:
    // the swap is reached only after a complete read. The version must be handed over first, since
    // ReadFrom decides by it which trailing parts to expect. The style fonts are not renewed here;
    // RebuildFonts does that.
    TQP_Settings loaded;
    loaded.streamVersion_ = streamVersion_;
    GuardedLoad(ClassName(), [&] { loaded.ReadFrom(stream); });
    SwapContents(loaded);
}

void TQP_Settings::SwapContents(TQP_Settings& o) noexcept
{
    // A field added to the base struct is exchanged without further work, whereas one added to
    // TQP_Settings itself has to be handled here if loading should replace it. The keyword tables
    // and their lookup both live in the base, so they move together.
    std::swap(static_cast<TQP_SettingsValues&>(*this), static_cast<TQP_SettingsValues&>(o));
    // The owned lists keep their identity (editors hold them and their callbacks); only contents move.
    autoReplace_->SwapContents(*o.autoReplace_);
    templates_->SwapContents(*o.templates_);
    keyController_->SwapContents(*o.keyController_);
}
