// The scheme list ("syntax.xml"): one scheme component per entry and the editor settings all schemes
// share; and the colour themes ("themes.xml").
#pragma once
#include "xml_collection.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TManualOptions;
class TQP_Settings;
class TQuillopaneParser;
class TSyntaxCollection;

class TSyntaxCollectionItem : public TXMLCollectionItem {
public:
    explicit TSyntaxCollectionItem(TSyntaxCollection& collection);
    ~TSyntaxCollectionItem() override;
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Filename;     // in the scheme folder
    std::string Name;         // what file profiles refer to
    bool PHPKeywords = false; // the list's OnAddKeywords runs after each compile
    std::string ThemeTitle;
    std::string Title;

    // The scheme's present style string once it has tables, else the remembered one. A scheme that never
    // compiled has only default settings, whose string would replace the user's in the saved list.
    std::string GetStyle() const;
    // Remembered for the next Compile; ApplySettings runs when the text changed.
    void SetStyle(const std::string& style);
    // Remembers the text, gives it to the scheme at once and runs ApplySettings; false when rejected.
    bool ApplyStyle(const std::string& style);

    // Loads the tables (".scc" or ".ccs" in any case) or compiles the script, runs OnAddKeywords, applies
    // the style and the list's settings. False on any failure; tables that failed part-way are cleared.
    bool Compile();
    // Pushes the list's shared editor settings into the scheme.
    void ApplySettings();

    TQuillopaneParser& Scheme() { return *scheme_; }
    const TQuillopaneParser& Scheme() const { return *scheme_; }
    // The scheme holds tables from a successful compile or load.
    bool Compiled() const { return compiled_; }
    const std::string& SchemeDir() const { return schemeDir_; }
    void SetSchemeDir(const std::string& dir) { schemeDir_ = dir; }

private:
    TSyntaxCollection& List() const;

    std::unique_ptr<TQuillopaneParser> scheme_;
    mutable std::string style_;
    std::string schemeDir_;
    bool compiled_ = false;
};

class TSyntaxCollection : public TXMLCollectionOf<TSyntaxCollection, TSyntaxCollectionItem> {
public:
    // A list that long is damage, not a set of schemes (each entry owns a scheme component).
    static constexpr size_t kMaxSchemes = 256;
    // The option bits switched on and off after the user's options are pushed.
    static constexpr uint32_t kForcedOnOptions = 0x80000 | 0x200000 | 0x10 | 0x400000 | 0x2000000;
    static constexpr uint32_t kForcedOffOptions = 0x2000;
    static constexpr uint32_t kWordWrapBit = 0x400;
    static constexpr uint32_t kShowAllCharsBit = 0x4000000;

    TSyntaxCollection();
    const char* ClassName() const override { return "TSyntaxCollection"; }
    size_t MaxItems() const override { return kMaxSchemes; }

    // The entry whose Name equals name ignoring case; the first entry when none does; none when empty.
    TSyntaxCollectionItem* FindByName(const std::string& name);
    // Compiles every entry in order; each failure shows "Can not compile "<Title>"." and the next one is taken.
    void CompileAll();
    // Schemes with attached editors apply themselves to them again.
    void RefreshEditors();

    // Each setter stores the value and pushes it into every entry's scheme settings.
    void SetTabStop(int32_t value);
    void SetIndentStep(int32_t value);
    void SetWrapColumn(int32_t value);
    void SetRightMargin(int32_t value);
    void SetOptions(uint32_t value);
    void SetOption(uint32_t mask, bool on);
    void SetShowControlChars(bool on);
    void SetWordWrap(bool on);
    void SetFontName(const std::string& name);
    void SetFontCharset(uint8_t charset);
    void SetFontSize(uint8_t size);
    void SetSchemeDir(const std::string& dir);

    // The user's editor options pushed in their order, then the forced option bits.
    void ApplyEditorOptions(const TManualOptions& options);

    int32_t TabStop() const { return tabStop_; }
    int32_t IndentStep() const { return indentStep_; }
    int32_t WrapColumn() const { return wrapColumn_; }
    int32_t RightMargin() const { return rightMargin_; }
    uint32_t Options() const { return options_; }
    bool ShowControlChars() const { return showControlChars_; }
    bool WordWrap() const { return wordWrap_; }
    const std::string& FontName() const { return fontName_; }
    uint8_t FontCharset() const { return fontCharset_; }
    uint8_t FontSize() const { return fontSize_; }
    const std::string& SchemeDir() const { return schemeDir_; }

    // Runs after an entry's scheme has its tables, with flag 1 for an entry with PHPKeywords.
    std::function<void(TSyntaxCollectionItem& sender, int flag)> OnAddKeywords;

private:
    void ForEachScheme(const std::function<void(TQP_Settings&)>& push);

    int32_t tabStop_, indentStep_, wrapColumn_, rightMargin_;
    uint32_t options_;
    uint8_t fontCharset_, fontSize_;
    std::string fontName_;
    std::string schemeDir_;
    bool wordWrap_, showControlChars_;
};

class TSyntaxThemesCollection;

class TSyntaxThemesCollectionItem : public TXMLCollectionItem {
public:
    explicit TSyntaxThemesCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Styles;     // a style string
    std::string SyntaxFile; // the Filename of the scheme it belongs to
    std::string Title;
};

class TSyntaxThemesCollection : public TXMLCollectionOf<TSyntaxThemesCollection, TSyntaxThemesCollectionItem> {
public:
    const char* ClassName() const override { return "TSyntaxThemesCollection"; }
    // The theme whose Title and SyntaxFile equal the texts ignoring case, or none.
    TSyntaxThemesCollectionItem* FindTheme(const std::string& title, const std::string& syntaxFile);
};
