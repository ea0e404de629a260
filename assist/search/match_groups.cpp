#include "match_groups.h"
#include "platform/codepage.h"
#include <algorithm>

std::string_view TMatchCollectionItem::LineStr() const
{
    if (!lineText_)
        return {};
    return std::string_view(*lineText_).substr(lineOffset_, lineLength_);
}

void TMatchCollectionItem::SetLineStr(std::shared_ptr<const std::string> text, size_t offset, size_t length)
{
    lineText_ = std::move(text);
    lineOffset_ = lineText_ ? std::min(offset, lineText_->size()) : 0;
    lineLength_ = lineText_ ? std::min(length, lineText_->size() - lineOffset_) : 0;
}

void TMatchCollectionItem::SetLineStr(std::string_view text)
{
    SetLineStr(std::make_shared<const std::string>(text), 0, text.size());
}

// ---- a group ----

ptrdiff_t TMatchGroupCollectionItem::IndexOf(const TMatchCollectionItem* match) const
{
    for (size_t i = 0; i < matches_.size(); ++i)
        if (matches_[i].get() == match)
            return ptrdiff_t(i);
    return -1;
}

void TMatchGroupCollectionItem::Changed()
{
    if (owner_)
        ++owner_->generation_;
}

TMatchCollectionItem& TMatchGroupCollectionItem::Add()
{
    matches_.push_back(std::make_unique<TMatchCollectionItem>());
    matches_.back()->group_ = this;
    Changed();
    return *matches_.back();
}

void TMatchGroupCollectionItem::Delete(size_t index)
{
    if (index >= matches_.size())
        return;
    matches_.erase(matches_.begin() + ptrdiff_t(index));
    Changed();
}

void TMatchGroupCollectionItem::Clear()
{
    matches_.clear();
    Changed();
}

void TMatchGroupCollectionItem::AssignMatches(const TMatchGroupCollectionItem& other)
{
    if (&other == this)
        return;
    matches_.clear();
    for (const auto& m : other.matches_) {
        auto copy = std::make_unique<TMatchCollectionItem>(*m);
        copy->group_ = this;
        matches_.push_back(std::move(copy));
    }
    Changed();
}

// ---- the list ----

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
    groups_.push_back(std::make_unique<TMatchGroupCollectionItem>(this));
    groups_.back()->Filename = fileName;
    ++generation_;
    return *groups_.back();
}

TMatchGroupCollectionItem& TMatchGroupCollection::Adopt(std::unique_ptr<TMatchGroupCollectionItem> group,
                                                        const std::string& fileName)
{
    group->owner_ = this;
    group->Filename = fileName;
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
    return c != 0 ? c < 0 : a < b;
}

void TMatchGroupCollection::Sort()
{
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
    for (size_t i = size_t(index) + 1; i < group->Count(); ++i)
        group->Items(i)->SelStart += delta;
    if (!remove)
        return;
    group->Delete(size_t(index));
    if (group->Count() == 0)
        Delete(group);
}

void TMatchGroupCollection::RemoveReplacedMatches()
{
    for (auto& group : groups_) {
        auto& matches = group->matches_;
        const auto end = std::remove_if(matches.begin(), matches.end(), [](const auto& m) { return m->Replaced; });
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
    const int64_t a = start;
    const int64_t c = a - extent; // the last deleted 1-based position, for a deletion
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
    if (group->Count() == 0)
        Delete(group);
    return removed ? 2 : moved ? 1 : 0;
}

std::string MakeDisplayText(std::string_view text, size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // The end of the first n - 1 characters, and whether more than n follow.
    size_t characters = 0, cut = 0, at = 0;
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
