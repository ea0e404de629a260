// Key bindings: the store of one- and two-key sequences, the controller that turns key presses into editor
// action codes, the action names, the global default table and the key names of activation-key texts.
#pragma once
#include "editor/core/base/qp_base.h"
#include "platform/virtual_keys.h"
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TKeyboardActionContoller;

struct TKeyStoreNode {
    uint16_t Shortcut = 0;
    TKeyStoreNode* Parent = nullptr; // for a second-key node, the node of its first key
    TKeyStoreNode* Next = nullptr;
    TKeyStoreNode* Child = nullptr;  // the second keys under a prefix
    bool Bound = false;              // a complete sequence ends here
    int32_t Action = -1;
};

// One bound sequence as the stream and the find operations give it.
struct TKeySequence {
    uint16_t First = 0;
    uint16_t Second = 0; // 0 for a single shortcut
    int32_t Action = -1;
};

class TKeyStore {
public:
    explicit TKeyStore(const TKeyboardActionContoller* owner = nullptr) : owner_(owner) {}
    TKeyStore(const TKeyStore&) = delete;
    TKeyStore& operator=(const TKeyStore&) = delete;

    // Binds first (and second, when not 0) to action. EAmbigiousKeyPair when the sequence is bound to another
    // action or a single key is also a prefix; the store is then unchanged.
    void AddKey(uint16_t first, uint16_t second, int32_t action);
    void Clear();
    void ResetSequence() { pending_ = nullptr; }
    bool SequencePending() const { return pending_ != nullptr; }
    // Offers a shortcut. Returns the node found (nil when none): with children it is a prefix and becomes
    // pending; without it completes a sequence, whose action becomes LastAction.
    const TKeyStoreNode* ProcessShortcut(uint16_t shortcut);
    int32_t LastAction() const { return lastAction_; }

    int Count() const;
    int Count(int32_t action) const;
    // The bound sequences one at a time in walk order; false (both shortcuts 0) when no further one exists.
    bool FindFirstKey(int32_t action, uint16_t& first, uint16_t& second);
    bool FindNextKey(int32_t action, uint16_t& first, uint16_t& second);

    // Every bound sequence in walk order: the root list in order, then the second keys of each prefix,
    // prefixes taken in root-list order. Adding them back in this order rebuilds the same store.
    std::vector<TKeySequence> Sequences() const;
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);

    void SetOwner(const TKeyboardActionContoller* owner) { owner_ = owner; }
    void Swap(TKeyStore& other) noexcept;

private:
    TKeyStoreNode* NewNode(uint16_t shortcut, TKeyStoreNode* parent);
    [[noreturn]] void RaiseClash(int32_t action, int32_t existing) const;
    bool FindFrom(size_t index, int32_t action, uint16_t& first, uint16_t& second);

    const TKeyboardActionContoller* owner_;
    std::deque<TKeyStoreNode> nodes_;
    TKeyStoreNode* root_ = nullptr;
    const TKeyStoreNode* pending_ = nullptr; // the prefix whose second key is awaited
    int32_t lastAction_ = -1;
    size_t walkIndex_ = 0;
};

// What OnCommandRecognised receives; the handler may change the code.
struct TKeyCommand {
    int32_t Action = -1;
};

class TKeyboardActionContoller : public TQP_Base {
public:
    TKeyboardActionContoller();

    const char* ClassName() const override { return "TKeyboardActionContoller"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TKeyboardActionContoller>(); }
    // Exception "Cannot assign a %s to a %s" for a source of another class.
    void Assign(const TQP_Base& source) override;
    // int32 name count; per name: int32 action code, short string name. int32 sequence count; per sequence
    // in walk order: word first shortcut, word second shortcut, int32 action code.
    void SaveToStream(TStream& stream) const override;
    // A damaged stream or a clash raises an EQuillopane-family error and leaves the controller as it was.
    void LoadFromStream(TStream& stream) override;

    void Clear();
    void AddKey(uint16_t first, uint16_t second, int32_t action) { store_.AddKey(first, second, action); }
    void RemoveKey(uint16_t first, uint16_t second);
    void SetActionName(int32_t action, std::string_view name);
    std::string GetActionName(int32_t action) const;
    const std::vector<std::pair<std::string, int32_t>>& ActionNames() const { return names_; }
    int KeyCount(int32_t action) const { return store_.Count(action); }
    bool FindFirstKey(int32_t action, uint16_t& first, uint16_t& second) { return store_.FindFirstKey(action, first, second); }
    bool FindNextKey(int32_t action, uint16_t& first, uint16_t& second) { return store_.FindNextKey(action, first, second); }
    // A key-down: a completed sequence or a prefix sets handled and clears key and shift.
    void ProcessKey(uint16_t& key, TShiftState& shift, bool& handled);

    // Exchanges bindings and names; the callback stays.
    void SwapContents(TKeyboardActionContoller& other) noexcept;

    TKeyStore& KeyStore() { return store_; }
    const TKeyStore& KeyStore() const { return store_; }

    std::function<void(TKeyboardActionContoller& sender, TKeyCommand& command)> OnCommandRecognised;

private:
    TKeyStore store_;
    std::vector<std::pair<std::string, int32_t>> names_;
};

// Editor action codes with their default bindings.
enum : int32_t {
    ecLeft = 0, ecRight, ecLineStart, ecLineEnd, ecUp, ecDown, ecPageUp, ecPageDown, ecWordLeft, ecWordRight,
    ecDocumentStart, ecDocumentEnd, ecCut, ecCopy, ecPaste, ecDeleteChar, ecDeleteLastChar, ecBlockIndent,
    ecBlockUnindent, ecToggleInsert, ecSetBookmark0, ecGotoBookmark0 = 30, ecDeleteLine = 40, ecUndo, ecRedo,
    ecDeleteLastWord, ecPrintSelection, ecDeleteWord, ecScrollUp, ecScrollDown,
    ecLastAction = ecScrollDown
};

// The default name of an action code 0..47 (empty for any other).
std::string DefaultActionName(int32_t action);
// The table every settings object starts from, built on first use.
const TKeyboardActionContoller& DefaultKeyController();

// The virtual key of a name written between "\{" and "}" (case-insensitive), or 0 for an unknown name.
uint16_t KeyNameToVirtualKey(std::string_view name);
