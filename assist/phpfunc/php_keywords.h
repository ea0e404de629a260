// The PHP words that PHP-aware schemes get as keyword tables: the functions of the function list, the
// language's keywords, constants and type names, and the documentation tags.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TPHPFuncCollection;
class TQP_Settings;

// The tokenizer states the tables count in and the token values they give.
inline constexpr int kPHPCodeState = 100;
inline constexpr int kPHPDocCommentState = 250;
inline constexpr int32_t kTokPHPFunction = 110;         // usable with the chosen version and modules
inline constexpr int32_t kTokPHPFunctionUnusable = 111; // another version's, or of a module not chosen
inline constexpr int32_t kTokPHPKeyword = 112;
inline constexpr int32_t kTokPHPConstant = 113;
inline constexpr int32_t kTokPHPType = 114;
inline constexpr int32_t kTokPHPDocTag = 130;
// What may follow a word: bytes from 0x80 belong to PHP names too.
inline constexpr std::string_view kPHPWordEnd = "[^_A-Za-z0-9\\x80-\\xff]";

const std::vector<std::string_view>& PHPKeywords();  // 56
const std::vector<std::string_view>& PHPConstants(); // 35
const std::vector<std::string_view>& PHPTypeNames(); // 10
const std::vector<std::string_view>& PHPDocTags();   // 30

// A module counts as chosen when its name holds "standard" or "zend" (ASCII case ignored) or modules lists it.
bool IsPHPModuleChosen(std::string_view module, const std::vector<std::string>& modules);
// The module of every function, each once.
std::vector<std::string> PHPModulesOf(const TPHPFuncCollection& functions);

using TPHPWords = std::vector<std::pair<std::string, int32_t>>;

// A word list sorted by ComparePHPNames without duplicates: of words equal but for ASCII case the first
// added keeps its value.
class TPHPWordList {
public:
    void Add(std::string_view word, int32_t value);
    TPHPWords Words() const;

private:
    struct TEntry {
        std::string Word;
        int32_t Value;
        size_t Order;
    };
    std::vector<TEntry> entries_;
};

// Every function with 110 when it has version and its module is chosen, else 111; then the keywords (112),
// the constants (113) and the type names (114).
TPHPWords CollectPHPKeywords(const TPHPFuncCollection& functions, int32_t version, const std::vector<std::string>& modules);
// The documentation tags with 130.
TPHPWords CollectPHPDocTags();
// The two tables into a scheme's settings: keywords for {100}, documentation tags for {250}, both not
// case-sensitive and ended by kPHPWordEnd. Raises as AddKeywordTable does.
void AddPHPKeywordTables(TQP_Settings& settings, const TPHPWords& keywords, const TPHPWords& docTags);
