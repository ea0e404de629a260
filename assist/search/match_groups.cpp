/*
 * Holds the matches of a search in groups, one per file or text, and fetches the line around a
 * match when it is asked for. A match stores only offsets: its text and subpatterns lie in its
 * group's store_ and subs_, and its line is read again from the source text or file by LineOf.
 * Matches point back to their group and groups to their list, so whatever copies or moves them
 * must set these pointers anew. Changes to the set of matches or groups raise the list's
 * generation_, which tells that positions or pointers taken earlier may be out of date.
 */
#include "match_groups.h"
#include "assist/search/search_files.h"
#include "platform/codepage.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string_view TMatchCollectionItem::Str() const
{
    return group_ ? group_->Kept(strAt_, strLength_) : std::string_view();
}

void TMatchCollectionItem::SetStr(std::string_view text)
{
    // The text can only be kept in a group's store, so a match without a group ignores the call.
    if (!group_)
        return;
    strAt_ = group_->Keep(text);
    strLength_ = uint32_t(text.size());
}

std::string_view TMatchCollectionItem::Sub(size_t index) const
{
    if (!group_ || index >= subCount_ || subAt_ + index >= group_->subs_.size())
        return {};
    const auto& span = group_->subs_[subAt_ + index];
    return group_->Kept(span.At, span.Length);
}

std::vector<std::string> TMatchCollectionItem::SubPatterns() const
{
    std::vector<std::string> subs;
    for (size_t i = 0; i < SubCount(); ++i)
        subs.emplace_back(Sub(i));
    return subs;
}

void TMatchCollectionItem::SetSubPatterns(std::span<const std::string_view> subs)
{
    // Set to zero first, so that an empty list clears what the match had. Earlier spans stay in
    // subs_ with nothing pointing at them.
    subCount_ = 0;
    if (!group_ || subs.empty())
        return;
    // The new spans go to the end of subs_ as one unbroken run, which is why a start and a count
    // suffice. With 4 spans there already, two subpatterns give subAt_ 4 and take the places 4 and
    // 5; those past the 255th are dropped.
    subAt_ = uint32_t(group_->subs_.size());
    for (size_t i = 0; i < subs.size() && i < 255; ++i) {
        const uint64_t at = group_->Keep(subs[i]);
        group_->subs_.push_back({at, uint32_t(subs[i].size())});
        ++subCount_;
    }
}

void TMatchCollectionItem::SetLine(int64_t start, size_t length, size_t col)
{
    // The engine's columns stay below a thousand bytes; a longer one is cut from the line's start.
    constexpr size_t kMaxCol = 0xFFFF;
    // Start and column move by the same amount, so their sum still points at the match. Start
    // 1000, length 80000 and column 70000 exceed the limit by 4465 and become 5465, 75535 and
    // 65535.
    if (col > kMaxCol) {
        start += int64_t(col - kMaxCol);
        length -= std::min(length, col - kMaxCol);
        col = kMaxCol;
    }
    lineStart_ = start;
    lineLength_ = uint32_t(std::min<size_t>(length, UINT32_MAX));
    col_ = uint16_t(col);
}

std::string_view TMatchCollectionItem::LineIn(std::string_view text) const
{
    // substr throws for a start past the end, hence the test. A length that runs past the end is
    // simply cut.
    if (lineStart_ < 0 || size_t(lineStart_) > text.size())
        return {};
    return text.substr(size_t(lineStart_), lineLength_);
}

// ---- reading line texts ----

namespace {

// The bytes of the file from at, up to length of them; false when it cannot be read.
bool ReadFileRange(const std::string& path, int64_t at, size_t length, std::string& out)
{
    out.clear();
    // O_NONBLOCK: should the name have become a FIFO since, the open must not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // The check is made on the open descriptor and not on the path, so the file examined is the
    // very one read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0;
    if (ok) {
        out.resize(length);
        size_t got = 0;
        // pread may return fewer bytes than asked for, so it is repeated until the range is full.
        // At the end of the file the loop stops, out is cut to what was read and the result is
        // still true; LineOf notices the missing bytes by the line's length.
        while (got < length) {
            const ssize_t n = pread(fd, out.data() + got, length - got, off_t(at) + off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        out.resize(got);
    }
    close(fd);
    return ok;
}

} // namespace

TMatchLine TMatchGroupCollectionItem::LineOf(const TMatchCollectionItem& match) const
{
    TMatchLine line;
    const size_t col = size_t(match.SelCol());
    // The line comes from the text held in memory if there is one, else from the file. Either way
    // it is checked against the match below before it is shown.
    if (sourceText_) {
        line.Text.assign(match.LineIn(*sourceText_));
    } else if (sourceFile_ && !normalized_) {
        // Positions in a file without CRs are its own: the line alone is read.
        if (!ReadFileRange(Filename, match.LineStart(), match.LineLength(), line.Text))
            line.Text.clear();
    } else if (sourceFile_) {
        // Its positions are those of the LF text: the piece from the nearest mark before the line on is
        // read and normalized; a CR LF takes two bytes of it for one.
        const int64_t start = match.LineStart();
        // upper_bound gives the first mark after start, so the one before it is the nearest at or
        // before the line. With marks at LF positions 0, 1000 and 2000 and start 1500, the mark at
        // 1000 is taken and skip is 500; a line of 40 bytes then needs up to 2 * 540 + 2 = 1082
        // raw bytes.
        const auto after = std::upper_bound(marks_.begin(), marks_.end(), uint64_t(std::max<int64_t>(start, 0)),
                                            [](uint64_t at, const TLfMark& m) { return at < m.Lf; });
        const TLfMark mark = after == marks_.begin() ? TLfMark{} : *(after - 1);
        const size_t skip = size_t(std::max<int64_t>(start, 0) - int64_t(mark.Lf));
        if (start >= 0 && ReadFileRange(Filename, int64_t(mark.Raw), 2 * (skip + match.LineLength()) + 2, line.Text)) {
            // Normalizing in place works because a line break never gets longer by it. The text is
            // cut to its new length before skip is applied, since skip counts normalized bytes.
            line.Text.resize(NormalizeLineBreaksInto(line.Text.data(), line.Text.size(), line.Text.data()));
            line.Text = skip <= line.Text.size() ? line.Text.substr(skip, match.LineLength()) : std::string();
        } else {
            line.Text.clear();
        }
    } else {
        // A group made by hand: the match is all there is.
        line.Text.assign(match.Str());
        return line;
    }
    // A file changed since shows what it holds now, as long as the match is still there.
    const std::string_view str = match.Str();
    // The column is tested first because compare throws when it lies past the end. A line shorter
    // than recorded is stale even if the match itself is still found.
    if (col > line.Text.size() || line.Text.compare(col, str.size(), str) != 0 ||
        line.Text.size() < match.LineLength()) {
        line.Text.clear();
        line.Stale = true;
        return line;
    }
    line.Col = col;
    return line;
}

void TMatchGroupCollectionItem::SetSourceText(std::shared_ptr<const std::string> text)
{
    // A group has one source at a time, so setting a text switches the file reading off and drops
    // its marks.
    sourceText_ = std::move(text);
    sourceFile_ = normalized_ = false;
    marks_.clear();
}

void TMatchGroupCollectionItem::SetSourceFile(bool normalized, const std::vector<TLfMark>& marks)
{
    sourceText_.reset();
    sourceFile_ = true;
    normalized_ = normalized;
    if (normalized)
        marks_.assign(marks.begin(), marks.end());
    else
        marks_.clear();
}

// ---- a group ----

uint64_t TMatchGroupCollectionItem::Keep(std::string_view text)
{
    // A plain search finds the same text again and again.
    if (hasLast_ && lastLength_ == text.size() && std::string_view(store_).substr(size_t(lastAt_), lastLength_) == text)
        return lastAt_;
    // Only the text kept last is compared, not the whole store: keeping "a", "a", "b", "a" gives
    // the offsets 0, 0, 1, 2 and the store "aba".
    lastAt_ = store_.size();
    lastLength_ = text.size();
    hasLast_ = true;
    store_.append(text);
    return lastAt_;
}

ptrdiff_t TMatchGroupCollectionItem::IndexOf(const TMatchCollectionItem* match) const
{
    // The matches lie in one block of memory, so a pointer inside it belongs to this group and its
    // distance from the start is the index.
    if (matches_.empty() || match < matches_.data() || match >= matches_.data() + matches_.size())
        return -1;
    return match - matches_.data();
}

void TMatchGroupCollectionItem::Changed()
{
    // A group that is not in a list yet has no owner and nothing to count up.
    if (owner_)
        ++owner_->generation_;
}

TMatchCollectionItem& TMatchGroupCollectionItem::Add()
{
    // Most files hold a few matches: room for them at once rather than growing by one and two.
    if (matches_.capacity() == 0)
        matches_.reserve(8);
    // Growing the vector moves the matches, so references and pointers from earlier calls may no
    // longer hold after this. group_ must be set before the caller stores any text.
    TMatchCollectionItem& m = matches_.emplace_back();
    m.group_ = this;
    Changed();
    return m;
}

void TMatchGroupCollectionItem::Delete(size_t index)
{
    if (index >= matches_.size())
        return;
    matches_.erase(matches_.begin() + ptrdiff_t(index));
    Changed();
}

void TMatchGroupCollectionItem::Truncate(size_t count)
{
    if (count >= matches_.size())
        return;
    // The guard above makes this only ever shorten the vector. Texts and spans of the matches cut
    // off stay in store_ and subs_ until Clear.
    matches_.resize(count);
    Changed();
}

void TMatchGroupCollectionItem::Clear()
{
    matches_.clear();
    store_.clear();
    subs_.clear();
    // The remembered offset pointed into the store just emptied; Keep must not look there again.
    hasLast_ = false;
    Changed();
}

void TMatchGroupCollectionItem::Shrink()
{
    // Room left in a large group is cheaper than moving its matches once more; a small one is moved.
    const size_t room = matches_.capacity() - matches_.size();
    // With 1000 matches, room for 100 more is left alone, while room for 200 exceeds 1000 / 8 =
    // 125 and is given back. Shrinking can move the matches, so pointers to them must be fetched
    // anew.
    if (room > 0 && (matches_.size() <= 64 || room > matches_.size() / 8))
        matches_.shrink_to_fit();
    store_.shrink_to_fit();
    subs_.shrink_to_fit();
}

size_t TMatchGroupCollectionItem::HeldBytes() const
{
    return matches_.capacity() * sizeof(TMatchCollectionItem) + store_.capacity() + subs_.capacity() * sizeof(TSpan) +
           marks_.capacity() * sizeof(TLfMark);
}

void TMatchGroupCollectionItem::KeepOnly(const std::vector<bool>& keep)
{
    // Matches to keep are moved down over the dropped ones in a single pass, in their old order. A
    // keep list shorter than the matches drops the rest: {true, false, true} for four matches
    // leaves the first and the third.
    size_t to = 0;
    for (size_t i = 0; i < matches_.size(); ++i)
        if (i < keep.size() && keep[i])
            matches_[to++] = matches_[i];
    if (to == matches_.size())
        return;
    matches_.resize(to);
    Changed();
}

void TMatchGroupCollectionItem::AssignMatches(const TMatchGroupCollectionItem& other)
{
    if (&other == this)
        return;
    matches_ = other.matches_;
    // The copies still point to the other group and would read their texts from its store. Their
    // offsets stay right because store_ and subs_ are copied whole.
    for (TMatchCollectionItem& m : matches_)
        m.group_ = this;
    store_ = other.store_;
    subs_ = other.subs_;
    lastAt_ = other.lastAt_;
    lastLength_ = other.lastLength_;
    hasLast_ = other.hasLast_;
    sourceText_ = other.sourceText_;
    sourceFile_ = other.sourceFile_;
    normalized_ = other.normalized_;
    marks_ = other.marks_;
    Changed();
}

// ---- the list ----

TMatchGroupCollection::TMatchGroupCollection() = default;

TMatchGroupCollection::~TMatchGroupCollection() = default;

ptrdiff_t TMatchGroupCollection::IndexOf(const TMatchGroupCollectionItem* group) const
{
    // From the end: the group just made is the one most often asked for.
    for (size_t i = groups_.size(); i-- > 0;)
        if (groups_[i].get() == group)
            return ptrdiff_t(i);
    return -1;
}

TMatchGroupCollectionItem& TMatchGroupCollection::Add(const std::string& fileName)
{
    // Each group is allocated on its own, so its address survives growth and sorting of the list.
    // The group_ pointers in its matches depend on that.
    groups_.push_back(std::make_unique<TMatchGroupCollectionItem>(this));
    groups_.back()->Filename = fileName;
    ++generation_;
    return *groups_.back();
}

TMatchGroupCollectionItem& TMatchGroupCollection::Adopt(std::unique_ptr<TMatchGroupCollectionItem> group,
                                                        const std::string& fileName)
{
    group->Filename = fileName;
    return Adopt(std::move(group));
}

TMatchGroupCollectionItem& TMatchGroupCollection::Adopt(std::unique_ptr<TMatchGroupCollectionItem> group)
{
    // Without this the group's later changes would not be counted in this list.
    group->owner_ = this;
    groups_.push_back(std::move(group));
    ++generation_;
    return *groups_.back();
}

void TMatchGroupCollection::Delete(size_t index)
{
    if (index >= groups_.size())
        return;
    groups_.erase(groups_.begin() + ptrdiff_t(index));
    ++generation_;
}

void TMatchGroupCollection::Delete(TMatchGroupCollectionItem* group)
{
    const ptrdiff_t index = IndexOf(group);
    if (index >= 0)
        Delete(size_t(index));
}

void TMatchGroupCollection::DeleteIf(const std::function<bool(const TMatchGroupCollectionItem&)>& drop)
{
    const auto end = std::remove_if(groups_.begin(), groups_.end(), [&](const auto& g) { return drop(*g); });
    if (end == groups_.end())
        return;
    groups_.erase(end, groups_.end());
    ++generation_;
}

void TMatchGroupCollection::Clear()
{
    groups_.clear();
    ++generation_;
}

void TMatchGroupCollection::TakeFrom(TMatchGroupCollection& other)
{
    if (&other == this)
        return;
    for (auto& group : other.groups_) {
        // Only the owner changes: the group objects stay where they are, so their matches'
        // pointers remain valid. Both lists count a change.
        group->owner_ = this;
        groups_.push_back(std::move(group));
    }
    other.groups_.clear();
    ++other.generation_;
    ++generation_;
}

size_t TMatchGroupCollection::MatchCount() const
{
    size_t count = 0;
    for (const auto& g : groups_)
        count += g->Count();
    return count;
}

TMatchGroupCollectionItem* TMatchGroupCollection::FindByFileName(const std::string& name) const
{
    // Of several groups with one name the last is found.
    for (size_t i = groups_.size(); i-- > 0;)
        if (groups_[i]->Filename == name)
            return groups_[i].get();
    return nullptr;
}

TMatchGroupCollectionItem* TMatchGroupCollection::FindByWindow(const QObject* window, const std::string& fileName) const
{
    if (!window)
        return nullptr;
    for (size_t i = groups_.size(); i-- > 0;) {
        const TMatchGroupCollectionItem& g = *groups_[i];
        // A group with no window is matched by its file name, but one that belongs to a different
        // window is passed over even if the names agree.
        if (g.Window == window || (g.Window.isNull() && !fileName.empty() && g.Filename == fileName))
            return groups_[i].get();
    }
    return nullptr;
}

void TMatchGroupCollection::DropEmptyGroups()
{
    DeleteIf([](const TMatchGroupCollectionItem& g) { return g.Count() == 0; });
}

bool TMatchGroupCollection::CompareFileNames(const std::string& a, const std::string& b)
{
    const int c = AnsiCompareText(a, b);
    // Names that compare equal as text but differ in their bytes still get a fixed order.
    return c != 0 ? c < 0 : a < b;
}

void TMatchGroupCollection::Sort()
{
    // A stable sort leaves groups of the same name in their order, so FindByFileName finds the
    // same one before and after.
    std::stable_sort(groups_.begin(), groups_.end(),
                     [](const auto& a, const auto& b) { return CompareFileNames(a->Filename, b->Filename); });
    ++generation_;
}

void TMatchGroupCollection::ShiftMatches(TMatchCollectionItem* match, int64_t delta, bool remove)
{
    TMatchGroupCollectionItem* group = match ? match->Group() : nullptr;
    if (!group || IndexOf(group) < 0)
        return;
    const ptrdiff_t index = group->IndexOf(match);
    if (index < 0)
        return;
    // Only the matches after this one move, which relies on the group being ordered by position.
    // When "cat" is replaced by "horse", delta is 2 and a later match at 40 goes to 42.
    for (size_t i = size_t(index) + 1; i < group->Count(); ++i)
        group->Items(i)->SelStart += delta;
    if (!remove)
        return;
    // Deleting comes last, because it moves later matches down and match then no longer points at
    // the same one. The group itself goes too once it is empty.
    group->Delete(size_t(index));
    if (group->Count() == 0)
        Delete(group);
}

void TMatchGroupCollection::RemoveReplacedMatches()
{
    for (auto& group : groups_) {
        auto& matches = group->matches_;
        const auto end = std::remove_if(matches.begin(), matches.end(), [](const auto& m) { return m.Replaced; });
        if (end != matches.end()) {
            matches.erase(end, matches.end());
            ++generation_;
        }
    }
    DropEmptyGroups();
}

int TMatchGroupCollection::AdjustForEdit(TMatchGroupCollectionItem* group, int64_t start, int64_t extent)
{
    if (!group || extent == 0 || IndexOf(group) < 0)
        return 0;
    bool moved = false, removed = false;
    // The edit lies behind the first a bytes, so it begins at the 1-based position a + 1. With
    // start 10, inserting 3 moves a match at 11 to 14 and removes one covering 8 to 12; deleting 4
    // takes out 11 to 14, and a match at 15 moves to 11.
    const int64_t a = start;
    const int64_t c = a - extent; // the last deleted 1-based position, for a deletion
    // Going backwards keeps the indexes still to be visited right when a match is deleted.
    for (size_t i = group->Count(); i-- > 0;) {
        TMatchCollectionItem& m = *group->Items(i);
        const int64_t s = m.SelStart;
        const int64_t t = m.SelStart + m.SelLength;
        if (extent > 0) {
            if (s <= a && t > a + 1) {
                group->Delete(i);
                removed = true;
            } else if (s >= a + 1) {
                m.SelStart += extent;
                moved = true;
            }
        } else {
            if (s <= c && t > a + 1) {
                group->Delete(i);
                removed = true;
            } else if (s > c) {
                m.SelStart += extent;
                moved = true;
            }
        }
    }
    // This may destroy the group, so the caller must not use its pointer afterwards without
    // checking that the list still holds it.
    if (group->Count() == 0)
        Delete(group);
    return removed ? 2 : moved ? 1 : 0;
}

std::string MakeDisplayText(std::string_view text, size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // The end of the first n - 1 characters, and whether more than n follow.
    size_t characters = 0, cut = 0, at = 0;
    // The loop stops one character past n, so a long text is not walked to its end. For "abcdefg"
    // and n 5, cut is 4 and the result is "abcd..."; "abcde" fits and stays whole.
    while (at < text.size() && characters <= n) {
        if (characters + 1 == n)
            cut = at;
        at += size_t(Utf8SequenceLength(p + at, text.size() - at));
        ++characters;
    }
    std::string_view shown = text;
    bool elided = false;
    if (characters > n) {
        shown = text.substr(0, n == 0 ? 0 : cut);
        elided = true;
    }
    std::string out;
    out.reserve(shown.size() + 4);
    for (size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        if (c == '\r' || c == '\n') {
            out += "\xC2\xB6";
            // CR LF is one line break and gets one mark, so its LF is skipped.
            if (c == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')
                ++i;
        } else {
            out += c == '\t' ? ' ' : c;
        }
    }
    if (elided)
        out += "...";
    return out;
}
