/*
 * Keeps a list of words beside the inherited trie, so that the table can be written out and filed
 * again. Adding and clearing must touch both. Loading and changing case sensitivity fill a second
 * table first and then swap it in, so a failure on the way leaves this one alone.
 */
#include "editor/core/lang/syntax_keywords.h"
#include "editor/core/base/stream_guard.h"
#include "platform/stream_io.h"

void TSyntaxKeywords::AddKeyword(std::string_view word, int caseSensitive, intptr_t value, const TStateSet& states,
                                 const TQP_CharGroup& group)
{
    // Called first, so a word the trie refuses with an exception does not get into the list.
    TKeywords::AddKeyword(word, caseSensitive, value, states, group);
    TEndStyleObject end;
    end.Group = group;
    end.Value = value;
    end.States = states;
    words_.emplace_back(std::string(word), std::move(end));
}

void TSyntaxKeywords::Clear()
{
    TKeywords::Clear();
    words_.clear();
}

void TSyntaxKeywords::SetCaseSensitivity(int caseSensitive)
{
    // Both flags are compared as yes or no, so two different nonzero values count as equal.
    if (words_.empty() || (CaseFlag() != 0) == (caseSensitive != 0))
        return;
    TSyntaxKeywords refiled;
    for (const auto& [word, end] : words_)
        refiled.AddKeyword(word, caseSensitive, end.Value, end.States, end.Group);
    Clear();
    SwapTrie(refiled);
    words_.swap(refiled.words_);
}

void TSyntaxKeywords::SaveToStream(TStream& stream) const
{
    StreamWriteInteger(stream, CaseFlag());
    StreamWriteInteger(stream, int32_t(words_.size()));
    for (const auto& [word, end] : words_) {
        StreamWriteShortString(stream, word);
        end.Group.SaveToStream(stream);
        StreamWriteStateSet(stream, end.States);
        StreamWriteInteger(stream, int32_t(end.Value));
    }
    // Since a blank word is the end mark, LoadFromStream treats the count only as an upper bound.
    StreamWriteShortString(stream, "");
}

void TSyntaxKeywords::LoadFromStream(TStream& stream)
{
    TSyntaxKeywords loaded;
    GuardedLoad(ClassName(), [&] {
        const int caseFlag = StreamReadInteger(stream);
        // A word takes at least 2 + 37 + 32 + 4 bytes.
        const int32_t count = StreamReadCount(stream, MaxRecords(stream, 75));
        loaded.SetCaseFlag(uint8_t(caseFlag));
        int32_t read = 0;
        for (;;) {
            std::string word = StreamReadShortString(stream);
            if (word.empty())
                break;
            if (++read > count)
                throw EReadError("More words than counted");
            TQP_CharGroup group;
            group.LoadFromStream(stream);
            TStateSet states = StreamReadStateSet(stream);
            int32_t value = StreamReadInteger(stream);
            loaded.AddKeyword(word, caseFlag, value, states, group);
        }
        // Set again so that the flag ends as streamed, after the words have been added.
        loaded.SetCaseFlag(uint8_t(caseFlag));
    });
    Clear();
    SwapTrie(loaded);
    words_.swap(loaded.words_);
}
