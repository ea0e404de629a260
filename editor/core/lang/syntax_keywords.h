// The scheme's own keyword table: the trie plus a word list that lets the table be streamed.
#pragma once
#include "editor/core/lang/keywords.h"
#include <string>
#include <utility>
#include <vector>

// What a word of the table carries besides its text.
struct TEndStyleObject {
    TQP_CharGroup Group;
    intptr_t Value = 0;
    TStateSet States;
};

class TSyntaxKeywords : public TKeywords {
public:
    const char* ClassName() const override { return "TSyntaxKeywords"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TSyntaxKeywords>(); }

    void AddKeyword(std::string_view word, int caseSensitive, intptr_t value, const TStateSet& states,
                    const TQP_CharGroup& group) override;
    void Clear() override;

    // int32 case flag; int32 word count; per word: short string, character group, state set, int32 value;
    // then an empty short string. A damaged stream raises EQuillopane and leaves the table as it was.
    void SaveToStream(TStream& stream) const override;
    void LoadFromStream(TStream& stream) override;

    // Files every word again under caseSensitive, when the table holds words filed under the other flag.
    // EKeywords for words that become duplicates; the table is then unchanged.
    void SetCaseSensitivity(int caseSensitive);

    const std::vector<std::pair<std::string, TEndStyleObject>>& Words() const { return words_; }

private:
    std::vector<std::pair<std::string, TEndStyleObject>> words_;
};
