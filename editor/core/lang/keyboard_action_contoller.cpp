/*
 * Matches key presses against a two-level tree and reports the action bound to them. Root nodes
 * hold first keys and their children hold second keys; a node has either an action or children,
 * since AddKey refuses the mix. ProcessKey passes each key that is not a modifier to
 * ProcessShortcut, which keeps a prefix in pending_ between calls, and calls OnCommandRecognised
 * when a sequence is complete. Removing a key and loading build a second store and swap it in,
 * which also drops a half-typed sequence. Searches share walkIndex_, so FindFirstKey has to come
 * before FindNextKey.
 */
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/base/stream_guard.h"
#include "platform/stream_io.h"
#include "platform/strutil.h"
#include <cstring>

// Appends at the end of the sibling list, so lists keep the order of binding. Nodes live in a
// deque, where emplace_back does not move existing elements; the raw Next, Child and Parent
// pointers depend on that.
TKeyStoreNode* TKeyStore::NewNode(uint16_t shortcut, TKeyStoreNode* parent)
{
    TKeyStoreNode& n = nodes_.emplace_back();
    n.Shortcut = shortcut;
    n.Parent = parent;
    TKeyStoreNode** link = parent ? &parent->Child : &root_;
    while (*link)
        link = &(*link)->Next;
    *link = &n;
    return &n;
}

void TKeyStore::RaiseClash(int32_t action, int32_t existing) const
{
    std::string a = owner_ ? owner_->GetActionName(action) : std::string();
    std::string b = owner_ ? owner_->GetActionName(existing) : std::string();
    throw EAmbigiousKeyPair("Duplicate key sequence definition for\r\n\"" + a + "\" and \"" + b + "\"");
}

// Clash tests come before the first NewNode, so a refused binding leaves no half-built prefix
// behind.
void TKeyStore::AddKey(uint16_t first, uint16_t second, int32_t action)
{
    TKeyStoreNode* node = root_;
    while (node && node->Shortcut != first)
        node = node->Next;
    const uint16_t secondKey = second & 0xFF;
    if (secondKey == 0) {
        // A prefix cannot be bound alone, even to an action of its children; the message names the
        // first child's.
        if (node && node->Child)
            RaiseClash(action, node->Child->Action);
        if (node && node->Action != -1 && node->Action != action)
            RaiseClash(action, node->Action);
        if (!node)
            node = NewNode(first, nullptr);
        node->Bound = true;
        node->Action = action;
        return;
    }
    if (node && node->Action != -1) {
        // The first key is bound on its own, so the sequence ends there.
        if (node->Action != action)
            RaiseClash(action, node->Action);
        return;
    }
    TKeyStoreNode* child = node ? node->Child : nullptr;
    while (child && child->Shortcut != secondKey)
        child = child->Next;
    if (child && child->Action != -1 && child->Action != action)
        RaiseClash(action, child->Action);
    if (!node)
        node = NewNode(first, nullptr);
    if (!child)
        child = NewNode(secondKey, node);
    child->Bound = true;
    child->Action = action;
}

void TKeyStore::Clear()
{
    // The pointers reset below aim into nodes_, so they must go together with it.
    nodes_.clear();
    root_ = nullptr;
    pending_ = nullptr;
    lastAction_ = -1;
    walkIndex_ = 0;
}

const TKeyStoreNode* TKeyStore::ProcessShortcut(uint16_t shortcut)
{
    const TKeyStoreNode* node;
    // While a prefix is pending, just its children are searched. A key not among them ends the
    // sequence and is not retried as a first key: with the default bindings, Left after Ctrl+K
    // gives nil, and the next Left is found again.
    if (pending_) {
        node = pending_->Child;
        while (node && node->Shortcut != (shortcut & 0xFF))
            node = node->Next;
    } else {
        node = root_;
        while (node && node->Shortcut != shortcut)
            node = node->Next;
    }
    pending_ = nullptr;
    if (!node)
        return nullptr;
    if (node->Child)
        pending_ = node;
    else
        lastAction_ = node->Action;
    return node;
}

// Second is 0 exactly for single shortcuts, as AddKey never stores a child under 0; that lets a
// reader feed each pair straight back to AddKey.
std::vector<TKeySequence> TKeyStore::Sequences() const
{
    std::vector<TKeySequence> out;
    for (const TKeyStoreNode* n = root_; n; n = n->Next)
        if (n->Bound)
            out.push_back({n->Shortcut, 0, n->Action});
    for (const TKeyStoreNode* n = root_; n; n = n->Next)
        for (const TKeyStoreNode* c = n->Child; c; c = c->Next)
            if (c->Bound)
                out.push_back({n->Shortcut, c->Shortcut, c->Action});
    return out;
}

int TKeyStore::Count() const
{
    return int(Sequences().size());
}

int TKeyStore::Count(int32_t action) const
{
    int n = 0;
    for (const TKeySequence& s : Sequences())
        if (s.Action == action)
            ++n;
    return n;
}

// index counts through the sequences of all actions. walkIndex_ is left one past the hit, or at
// the end after a miss, so further FindNextKey calls go on failing. The list is built anew each
// time, so the bindings should stay unchanged during a walk.
bool TKeyStore::FindFrom(size_t index, int32_t action, uint16_t& first, uint16_t& second)
{
    const std::vector<TKeySequence> all = Sequences();
    for (size_t i = index; i < all.size(); ++i)
        if (all[i].Action == action) {
            first = all[i].First;
            second = all[i].Second;
            walkIndex_ = i + 1;
            return true;
        }
    first = 0;
    second = 0;
    walkIndex_ = all.size();
    return false;
}

bool TKeyStore::FindFirstKey(int32_t action, uint16_t& first, uint16_t& second)
{
    return FindFrom(0, action, first, second);
}

// Continues from the one shared walkIndex_, so walks for two actions cannot be interleaved.
bool TKeyStore::FindNextKey(int32_t action, uint16_t& first, uint16_t& second)
{
    return FindFrom(walkIndex_, action, first, second);
}

void TKeyStore::SaveToStream(TStream& stream) const
{
    const std::vector<TKeySequence> all = Sequences();
    StreamWriteInteger(stream, int32_t(all.size()));
    for (const TKeySequence& s : all) {
        StreamWriteWord(stream, s.First);
        StreamWriteWord(stream, s.Second);
        StreamWriteInteger(stream, s.Action);
    }
}

void TKeyStore::LoadFromStream(TStream& stream)
{
    // Records pass through AddKey, so clashes in the stream are refused; the owner supplies the
    // names for that message.
    TKeyStore loaded(owner_);
    const int32_t count = StreamReadCount(stream, MaxRecords(stream, 8));
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t first = StreamReadWord(stream);
        const uint16_t second = StreamReadWord(stream);
        const int32_t action = StreamReadInteger(stream);
        loaded.AddKey(first, second, action);
    }
    Swap(loaded);
}

// owner_ stays where it is: each store goes on asking its own controller for names. pending_ can
// travel, as swapping deques keeps their elements at the same addresses.
void TKeyStore::Swap(TKeyStore& other) noexcept
{
    nodes_.swap(other.nodes_);
    std::swap(root_, other.root_);
    std::swap(pending_, other.pending_);
    std::swap(lastAction_, other.lastAction_);
    std::swap(walkIndex_, other.walkIndex_);
}

TKeyboardActionContoller::TKeyboardActionContoller() : store_(this) {}

void TKeyboardActionContoller::Assign(const TQP_Base& source)
{
    if (!CanAssignFrom(source))
        throw Exception(Format("Cannot assign a %s to a %s", source.ClassName(), ClassName()));
    TQP_Base::Assign(source);
}

void TKeyboardActionContoller::SwapContents(TKeyboardActionContoller& other) noexcept
{
    store_.Swap(other.store_);
    // A waiting prefix belongs to bindings that just changed hands, so the next key must start
    // afresh on both sides.
    store_.ResetSequence();
    other.store_.ResetSequence();
    names_.swap(other.names_);
}

void TKeyboardActionContoller::Clear()
{
    store_.Clear();
    names_.clear();
}

// Rebuilds the store from its own stream form without the given pair. That also drops a prefix
// node that lost its last child; left in place, it would look to ProcessShortcut like a completed
// sequence with action -1.
void TKeyboardActionContoller::RemoveKey(uint16_t first, uint16_t second)
{
    TMemoryStream ms;
    store_.SaveToStream(ms);
    ms.SetPosition(0);
    const int32_t count = StreamReadInteger(ms);
    TKeyStore rebuilt(this);
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t f = StreamReadWord(ms);
        const uint16_t s = StreamReadWord(ms);
        const int32_t action = StreamReadInteger(ms);
        if (f == first && s == (second & 0xFF))
            continue;
        rebuilt.AddKey(f, s, action);
    }
    store_.Swap(rebuilt);
    store_.ResetSequence();
}

void TKeyboardActionContoller::SetActionName(int32_t action, std::string_view name)
{
    for (size_t i = names_.size(); i-- > 0;)
        if (names_[i].second == action) {
            names_.erase(names_.begin() + std::ptrdiff_t(i));
            break;
        }
    names_.emplace_back(std::string(name), action);
}

std::string TKeyboardActionContoller::GetActionName(int32_t action) const
{
    // Searched from the back, so the later entry wins when a loaded list names an action twice.
    for (size_t i = names_.size(); i-- > 0;)
        if (names_[i].second == action)
            return names_[i].first;
    return {};
}

namespace {

bool IsModifierKey(uint16_t key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_LWIN:
    case VK_LWIN + 1:
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5:
        return true;
    default:
        return false;
    }
}

} // namespace

void TKeyboardActionContoller::ProcessKey(uint16_t& key, TShiftState& shift, bool& handled)
{
    // Pressing a modifier on its way to the second key must not cancel a pending prefix.
    if (IsModifierKey(key))
        return;
    const TKeyStoreNode* node = store_.ProcessShortcut(ShortCut(key, shift));
    // When nothing is found, key and shift are left as they were for the caller, even if a prefix
    // was just cancelled.
    if (!node)
        return;
    handled = true;
    key = 0;
    shift = 0;
    if (node->Child)
        return;
    // The action is copied before the handler runs and node is not touched afterwards, so the
    // handler may change the bindings.
    TKeyCommand command;
    command.Action = node->Action;
    if (OnCommandRecognised)
        OnCommandRecognised(*this, command);
}

void TKeyboardActionContoller::SaveToStream(TStream& stream) const
{
    StreamWriteInteger(stream, int32_t(names_.size()));
    for (const auto& [name, action] : names_) {
        StreamWriteInteger(stream, action);
        StreamWriteShortString(stream, name);
    }
    store_.SaveToStream(stream);
}

void TKeyboardActionContoller::LoadFromStream(TStream& stream)
{
    std::vector<std::pair<std::string, int32_t>> names;
    TKeyStore store(this);
    GuardedLoad(ClassName(), [&] {
        // An entry takes at least 5 bytes: an int32 and the length byte of an empty short string.
        const int32_t count = StreamReadCount(stream, MaxRecords(stream, 5));
        names.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const int32_t action = StreamReadInteger(stream);
            names.emplace_back(StreamReadShortString(stream), action);
        }
        // Clash messages name the actions being loaded.
        names_.swap(names);
        try {
            store.LoadFromStream(stream);
        } catch (...) {
            // names holds the previous list since the swap above, so this puts it back.
            names_.swap(names);
            throw;
        }
    });
    store_.Swap(store);
    store_.ResetSequence();
}

namespace {

// Indexed by action code, 0 (ecLeft) to 19 (ecToggleInsert), so the order must follow the enum.
constexpr const char* kDefaultNames[] = {
    "Cursor left", "Cursor right", "Line start", "Line end", "Up one line", "Down one line", "Up one page",
    "Down one page", "Move to word before", "Move to word after", "Document start", "Document end",
    "Cut to clipboard", "Copy to clipboard", "Paste from clipboard", "Delete character at cursor",
    "Delete character before caret", "Indent selected block", "Un-indent selected block",
    "Toggle insert/overwrite mode",
};

void BuildDefaultController(TKeyboardActionContoller& c)
{
    for (int32_t code = 0; code <= ecLastAction; ++code)
        c.SetActionName(code, DefaultActionName(code));
    c.AddKey(scCtrl | VK_BACK, 0, ecDeleteLastWord);
    c.AddKey(scCtrl | VK_DELETE, 0, ecDeleteWord);
    // The position is the action code: entry 12, Ctrl+X, is ecCut, and the last, 16, is
    // ecDeleteLastChar.
    const uint16_t singles[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT,
                                scCtrl | VK_LEFT, scCtrl | VK_RIGHT, scCtrl | VK_HOME, scCtrl | VK_END,
                                scCtrl | 'X', scCtrl | 'C', scCtrl | 'V', VK_DELETE, VK_BACK};
    for (int32_t code = 0; code <= ecDeleteLastChar; ++code)
        c.AddKey(singles[code], 0, code);
    c.AddKey(scCtrl | 'K', 'I', ecBlockIndent);
    c.AddKey(scCtrl | 'K', 'U', ecBlockUnindent);
    c.AddKey(VK_INSERT, 0, ecToggleInsert);
    for (int32_t n = 0; n < 10; ++n)
        c.AddKey(scCtrl | 'K', uint16_t('0' + n), ecSetBookmark0 + n);
    for (int32_t n = 0; n < 10; ++n)
        c.AddKey(scCtrl | 'Q', uint16_t('0' + n), ecGotoBookmark0 + n);
    c.AddKey(scCtrl | 'Y', 0, ecDeleteLine);
    c.AddKey(scCtrl | 'Z', 0, ecUndo);
    c.AddKey(scCtrl | scShift | 'Z', 0, ecRedo);
    c.AddKey(scCtrl | 'K', 'P', ecPrintSelection);
    c.AddKey(scCtrl | VK_UP, 0, ecScrollUp);
    c.AddKey(scCtrl | VK_DOWN, 0, ecScrollDown);
}

} // namespace

// Codes 0..19 come from the table, 20..29 and 30..39 are numbered bookmarks (25 is "Set Bookmark
// 5"), and 40..47 are listed one by one.
std::string DefaultActionName(int32_t action)
{
    if (action >= 0 && action < int32_t(std::size(kDefaultNames)))
        return kDefaultNames[action];
    if (action >= ecSetBookmark0 && action < ecSetBookmark0 + 10)
        return Format("Set Bookmark %d", action - ecSetBookmark0);
    if (action >= ecGotoBookmark0 && action < ecGotoBookmark0 + 10)
        return Format("Goto Bookmark %d", action - ecGotoBookmark0);
    switch (action) {
    case ecDeleteLine: return "Delete current line";
    case ecUndo: return "Undo";
    case ecRedo: return "Redo";
    case ecDeleteLastWord: return "Delete previous word";
    case ecPrintSelection: return "Print selection";
    case ecDeleteWord: return "Delete next word";
    case ecScrollUp: return "Scroll display up one line";
    case ecScrollDown: return "Scroll display down one line";
    default: return {};
    }
}

const TKeyboardActionContoller& DefaultKeyController()
{
    struct Holder {
        TKeyboardActionContoller Controller;
        Holder() { BuildDefaultController(Controller); }
    };
    // Built once, on the first call; the language makes concurrent first calls wait for it.
    static const Holder holder;
    return holder.Controller;
}

uint16_t KeyNameToVirtualKey(std::string_view name)
{
    struct Entry {
        const char* Name;
        uint16_t Key;
    };
    // Function keys have consecutive codes, so F12 is VK_F1 + 11. The search goes through the
    // whole list, so its order does not matter.
    static constexpr Entry names[] = {
        {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"down", VK_DOWN},       {"end", VK_END},
        {"f1", VK_F1},          {"f10", VK_F1 + 9},    {"f11", VK_F1 + 10},     {"f12", VK_F1 + 11},
        {"f2", VK_F1 + 1},      {"f3", VK_F1 + 2},     {"f4", VK_F1 + 3},       {"f5", VK_F1 + 4},
        {"f6", VK_F1 + 5},      {"f7", VK_F1 + 6},     {"f8", VK_F1 + 7},       {"f9", VK_F1 + 8},
        {"home", VK_HOME},      {"insert", VK_INSERT}, {"left", VK_LEFT},       {"pagedown", VK_NEXT},
        {"pageup", VK_PRIOR},   {"return", VK_RETURN}, {"right", VK_RIGHT},     {"space", VK_SPACE},
        {"tab", VK_TAB},        {"up", VK_UP},
    };
    for (const Entry& e : names)
        if (SameTextAscii(e.Name, name))
            return e.Key;
    return 0;
}
