// Code templates and auto-replace: named texts found backwards before the caret and expanded there.
#pragma once
#include "editor/core/lang/keywords.h"
#include "platform/virtual_keys.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TQuillopaneView;
class TMacroKeywords;

struct TMacroEntry {
    std::string Name;
    std::string Description; // empty = none
    std::string Text;        // store form, lines ending in CR
    bool CaseSensitive = false;
};

// The pick list an editor shows for a template list.
class TMacroPickList {
public:
    virtual ~TMacroPickList() = default;
    // Shows the owner's entries with row selected chosen, below (or above) the caret, and takes the focus.
    virtual void Open(int selected) = 0;
};

// An editor that can show a pick list implements this beside TQuillopaneView; one that does not gets none.
class TMacroPickListHost {
public:
    virtual std::unique_ptr<TMacroPickList> CreateMacroPickList(TMacroKeywords& owner) = 0;

protected:
    ~TMacroPickListHost() = default;
};

class TMacroKeywords : public TKeywords {
public:
    struct TSwitches {
        bool NewPickListEachTime = true;
        bool ConsumeKey = true;
        bool IndentLines = true;
        bool CaretMarker = true;
        bool PickList = true;
    };

    explicit TMacroKeywords(const TSwitches& switches);
    ~TMacroKeywords() override;

    // Lower-cases name unless caseSensitive; replaces an entry of the same name; stores text in store form.
    void AddMacro(std::string_view name, std::string_view description, bool caseSensitive, std::string_view text);
    void Clear() override;
    // Rebuilds the trie from the list.
    void Rebuild();
    virtual bool IsHotKey(uint16_t key, TShiftState shift) const;
    // Expands the name before the editor's caret (or opens the pick list) when key is this list's key.
    // Returns whether it expanded; consumed tells whether the key press is spent.
    bool HandleKey(TQuillopaneView& editor, uint16_t& key, bool& consumed, TShiftState shift);

    // The entries in name order.
    int Count() const { return int(entries_.size()); }
    const TMacroEntry& Entry(int i) const { return *entries_[size_t(i)]; }
    int IndexOf(std::string_view name) const;
    const TSwitches& Switches() const { return switches_; }

    uint16_t HotKey = scCtrl | 'J';
    bool HotKeyEnabled = true;
    // Called with the name found before the caret (empty for a pick-list choice) and the entry's text.
    std::function<void(TMacroKeywords& sender, const std::string& name, std::string& text)> OnExpand;

    // The editor served; also points OnExpand at the standard expansion (ExpandMacro) for it.
    void SetEditor(TQuillopaneView* editor);
    TQuillopaneView* Editor() const { return editor_; }
    // Forgets an editor that goes away, with its pick list.
    void DetachEditor(TQuillopaneView* editor);

    // Pick-list side: the typed prefix, the incremental search, a choice, and leaving the list.
    const std::string& TypedPrefix() const { return typedPrefix_; }
    // Appends c to the search buffer; the first entry whose name starts with it (ASCII case ignored), else
    // the search starts again from c alone. -1 when none matches.
    int IncrementalSearch(char c);
    void ExpandChosen(int index);
    void PickListClosed();

    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;
    // Exchanges the entries, the hot key and its switch with another list of the same class; the served
    // editor and the callbacks stay.
    virtual void SwapContents(TMacroKeywords& other) noexcept;

protected:
    void WriteEntries(TStream& stream) const;
    // Reads the entries, hot key and switch into loaded.
    static void ReadEntries(TStream& stream, TMacroKeywords& loaded);
    void SwapMacros(TMacroKeywords& other) noexcept;

private:
    void AddToTrie(const TMacroEntry& entry);
    // In an 8-bit page: the longest entry whose name outside ASCII stands before caret in the page's
    // bytes (given in bytes).
    const TMacroEntry* MatchInPage(TQuillopaneView& editor, int32_t caret, std::string& bytes) const;

    TSwitches switches_;
    std::vector<std::unique_ptr<TMacroEntry>> entries_;
    TQuillopaneView* editor_ = nullptr;
    std::unique_ptr<TMacroPickList> pickList_;
    std::string typedPrefix_;
    std::string searchBuffer_;
};

class TCodeTemplates : public TMacroKeywords {
public:
    TCodeTemplates();
    const char* ClassName() const override { return "TCodeTemplates"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TCodeTemplates>(); }
    // EQuillopane "Cannot assign %s to %s" for a source of another class.
    void Assign(const TQP_Base& source) override;

    void AddTemplate(std::string_view name, std::string_view description, std::string_view text)
    {
        AddMacro(name, description, false, text);
    }
    void DeleteTemplate(std::string_view name);
    bool FindTemplate(std::string_view name, std::string& text) const;

    // The ".dci" file: "[name | description]" header lines, each followed by the lines of its text, CR LF.
    // A text line beginning with "[" is written with "[]" in front, which loading removes again.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
};

class TAutoReplace : public TMacroKeywords {
public:
    static constexpr const char* kDefaultActivationKeys = ";,:.=()[]\\{Return}\\{Tab}\\{Space}";

    TAutoReplace();
    const char* ClassName() const override { return "TAutoReplace"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TAutoReplace>(); }

    void AddReplacement(std::string_view word, std::string_view replacement) { AddMacro(word, "", false, replacement); }
    // EQuillopane "Bad key specifier" for "\{" without "}"; the keys are then unchanged.
    void SetActivationKeys(std::string_view text);
    const std::string& ActivationKeys() const { return activationText_; }
    const std::vector<int32_t>& ActivationCodes() const { return activationCodes_; }
    bool IsActivationKey(uint16_t key, TShiftState shift) const;
    bool IsHotKey(uint16_t key, TShiftState shift) const override { return IsActivationKey(key, shift); }
    // Also restores the default activation keys.
    void Clear() override;

    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;
    void SwapContents(TMacroKeywords& other) noexcept override;

private:
    std::string activationText_;
    std::vector<int32_t> activationCodes_;
};

// Parses an activation-key text into key codes (virtual key + 256 Shift + 512 Ctrl + 1024 Alt).
std::vector<int32_t> ParseActivationKeys(std::string_view text);

// The editor's expansion: replaces the name before the caret (or the selection) by text, indenting and
// placing the caret as the list's switches say, inside undo group 18.
void ExpandMacro(TQuillopaneView& editor, TMacroKeywords& list, const std::string& name, std::string text);
