// The case-insensitive character tree that holds the scheme script scanner's keywords and macros.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TWordStore {
public:
    TWordStore();

    // Stores the word and gives it a text (a macro), replacing an older text.
    void AddText(std::string_view word, std::string_view text);
    // Stores the word and gives it a number (a keyword code).
    void AddValue(std::string_view word, int32_t number);
    // The text of a stored word matching whole (case-insensitive), nil when none. The text is shared,
    // so a reader keeps it alive while the word is redefined.
    std::shared_ptr<const std::string> FindText(std::string_view word) const;
    bool Contains(std::string_view word) const;
    // The longest stored word at text[pos] whose last character and the one after it are not both
    // identifier characters: its number, pos moved behind it; -1 and pos unchanged when none.
    // text must end in a NUL.
    int32_t MatchAt(const char* text, size_t& pos) const;
    // The number of a stored word, -1 when none.
    int32_t ValueOf(std::string_view word) const;

    static bool IsIdentChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

private:
    struct Node {
        char Ch = 0;          // lower case
        int32_t Sibling = -1;
        int32_t Child = -1;
        bool Terminal = false;
        int32_t Number = -1;
        std::shared_ptr<const std::string> Text;
    };
    int32_t Insert(std::string_view word);
    int32_t Find(std::string_view word) const;

    std::vector<Node> nodes_;
    int32_t firstTop_ = -1;      // list of top-level nodes, in the order added
    int32_t index_[256];         // first character -> its top-level node
};
