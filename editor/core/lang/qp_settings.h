// Per-language settings: look and behaviour of one scheme or one editor, their stream form, and the tab layout.
#pragma once
#include "editor/core/base/qp_base.h"
#include "editor/core/base/quillopane_options.h"
#include "editor/core/base/state_set.h"
#include "editor/core/lang/keywords.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/tab_stops.h"
#include "platform/sys_colors.h"
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TAutoReplace;
class TCodeTemplates;
class TKeyboardActionContoller;
class TTextStore;
struct TLineNode;

// Font style bits of a style entry.
constexpr uint8_t fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

struct TQP_StyleEntry {
    uint8_t FontStyle = 0;
    int32_t ForeColor = 0;
    int32_t BackColor = 0xFFFFFF;
    bool ForeDefault = false; // use the system window-text colour
    bool BackDefault = false; // use the system window colour
    bool Hotspot = false;
    bool Used = false;
    bool operator==(const TQP_StyleEntry&) const = default;
};

struct TQP_EditableStyle {
    std::string Name; // at most 25 characters; empty = slot unused
    uint8_t StyleIndex = 0;
    bool operator==(const TQP_EditableStyle&) const = default;
};

// A font as data; the widget side makes the real font from it.
struct TQP_FontData {
    std::string Name;
    int32_t Size = 0;
    uint8_t Charset = 1;
    int32_t Color = clWindowText;
    uint8_t Style = 0;
    bool operator==(const TQP_FontData&) const = default;
};

// One extra keyword table.
struct TKeywordDefinitions {
    TStateSet States;
    std::string WordEnd; // a character-class text; empty = any character
    uint8_t CaseFlag = 0; // 0 = words stored and matched lower-cased
    std::vector<std::pair<std::string, int32_t>> Words;
};

// A row laid out for painting: the bytes with every TAB spread over blanks, the token bytes to match,
// and the maps between byte index and display column (a UTF-8 sequence is one column).
struct TTabLayout {
    std::string Text;
    std::vector<uint8_t> Tokens;   // parallel to Text when the row has token bytes, else empty
    std::vector<int32_t> CharToCol; // per byte of the row, plus one entry for the row end
    std::vector<int32_t> ColToChar; // per display column, plus one entry for the row end
    int32_t Columns = 0;
    int32_t SelStart = 0;          // the selection ends as display columns
    int32_t SelEnd = 0;
    TCodePage Page = TCodePage::Utf8; // what a character of Text is
};

// The plain values of a settings object with their defaults, in one place: the constructor, Reset and
// SwapContents all go through this.
struct TQP_SettingsValues {
    static constexpr int kEditableStyles = 50;
    static constexpr int kTabColumns = 32;
    static constexpr uint32_t kDefaultOptions = 0x3FFDBFC;

    std::string exampleText_;
    std::string languageName_ = "<Custom language>";
    std::string wrapOverride_ = ">|:";
    uint8_t charset_ = 1;
    std::array<TQP_EditableStyle, kEditableStyles> editable_{};
    uint32_t options_ = kDefaultOptions;
    int32_t tabDefault_ = kDefaultTabWidth;
    int32_t margin_ = 2;
    int32_t rightMargin_ = 80;
    int32_t wrapAtColumn_ = 0;
    int32_t gutter_ = 34;
    int32_t indentStep_ = 1;
    int32_t marginColor_ = 0xFFFFFF;
    int32_t gutterColor_ = clBtnFace;
    int32_t selTextColor_ = clHighlightText;
    int32_t selTextBack_ = clHighlight;
    std::array<int32_t, kTabColumns> tabColumns_ = NoTabColumns();
    std::array<uint8_t, 256> tokenMap_{};
    std::array<TQP_StyleEntry, 256> styles_ = DefaultStyles();
    std::string fontName_ = "Courier New";
    int32_t fontSize_ = 10;
    std::array<uint8_t, 256> caps_{};
    bool marginDefault_ = false;
    bool selTextDefault_ = false;
    bool selBackDefault_ = false;
    bool gutterDefault_ = false;
    std::vector<TKeywordDefinitions> keywordTables_;
    std::unique_ptr<TKeywords> keywordLookup_;
    TQP_FontData gutterFont_{"DejaVu Sans", 8, 1, clWindowText, 0};

    static std::array<int32_t, kTabColumns> NoTabColumns()
    {
        std::array<int32_t, kTabColumns> columns;
        columns.fill(-1);
        return columns;
    }
    // Style 0 is always in use.
    static std::array<TQP_StyleEntry, 256> DefaultStyles()
    {
        std::array<TQP_StyleEntry, 256> styles{};
        styles[0].Used = true;
        return styles;
    }
};

class TQP_Settings : public TQP_Base, private TQP_SettingsValues {
public:
    static constexpr int32_t kCurrentStreamVersion = 2147483647;
    using TQP_SettingsValues::kDefaultOptions;
    using TQP_SettingsValues::kEditableStyles;
    using TQP_SettingsValues::kTabColumns;
    static constexpr int kMaxKeywordTables = 21;

    TQP_Settings();
    ~TQP_Settings() override;
    TQP_Settings(const TQP_Settings&) = delete;
    TQP_Settings& operator=(const TQP_Settings&) = delete;

    const char* ClassName() const override { return "TQP_Settings"; }
    std::unique_ptr<TQP_Base> NewInstance() const override { return std::make_unique<TQP_Settings>(); }
    void SaveToStream(TStream& stream) const override;
    // Reads the layout of StreamVersion(). A damaged stream raises an EQuillopane-family error and leaves
    // the settings as they were.
    void LoadFromStream(TStream& stream) override;

    // Every default back; keyword tables gone; the default key table; default auto-replace keys; no templates.
    void Reset();

    const std::string& ExampleText() const { return exampleText_; }
    void SetExampleText(std::string_view text) { exampleText_ = std::string(text); }
    const std::string& LanguageName() const { return languageName_; }
    void SetLanguageName(std::string_view name) { languageName_ = std::string(name.substr(0, 35)); }
    const std::string& WrapOverride() const { return wrapOverride_; }
    void SetWrapOverride(std::string_view chars) { wrapOverride_ = std::string(chars.substr(0, 35)); }
    uint8_t Charset() const { return charset_; }
    void SetCharset(uint8_t charset) { charset_ = charset; }
    uint32_t Options() const { return options_; }
    void SetOptions(uint32_t options) { options_ = options; }
    bool HasOption(TQuillopaneOption option) const { return ::HasOption(options_, option); }
    int32_t TabDefault() const { return tabDefault_; }
    // EQuillopane "=Illegal default tab stop value, must be > 0" below 1.
    void SetTabDefault(int32_t width);
    int32_t Margin() const { return margin_; }
    void SetMargin(int32_t v) { margin_ = v; }
    int32_t RightMargin() const { return rightMargin_; }
    void SetRightMargin(int32_t v) { rightMargin_ = v; }
    int32_t WrapAtColumn() const { return wrapAtColumn_; }
    void SetWrapAtColumn(int32_t v) { wrapAtColumn_ = v; }
    int32_t Gutter() const { return gutter_; }
    void SetGutter(int32_t v) { gutter_ = v; }
    int32_t IndentStep() const { return indentStep_; }
    void SetIndentStep(int32_t v) { indentStep_ = v; }
    int32_t MarginColor() const { return marginColor_; }
    void SetMarginColor(int32_t c) { marginColor_ = c; }
    int32_t GutterColor() const { return gutterColor_; }
    void SetGutterColor(int32_t c) { gutterColor_ = c; }
    int32_t SelTextColor() const { return selTextColor_; }
    void SetSelTextColor(int32_t c) { selTextColor_ = c; }
    int32_t SelTextBack() const { return selTextBack_; }
    void SetSelTextBack(int32_t c) { selTextBack_ = c; }
    const std::string& FontName() const { return fontName_; }
    void SetFontName(std::string_view name) { fontName_ = std::string(name); }
    int32_t FontSize() const { return fontSize_; }
    void SetFontSize(int32_t size) { fontSize_ = size; }
    const TQP_FontData& GutterFont() const { return gutterFont_; }
    void SetGutterFont(const TQP_FontData& font) { gutterFont_ = font; }
    bool MarginDefault() const { return marginDefault_; }
    void SetMarginDefault(bool v) { marginDefault_ = v; }
    bool SelTextDefault() const { return selTextDefault_; }
    void SetSelTextDefault(bool v) { selTextDefault_ = v; }
    bool SelBackDefault() const { return selBackDefault_; }
    void SetSelBackDefault(bool v) { selBackDefault_ = v; }
    bool GutterDefault() const { return gutterDefault_; }
    void SetGutterDefault(bool v) { gutterDefault_ = v; }
    bool PrinterFonts() const { return printerFonts_; }
    void SetPrinterFonts(bool v) { printerFonts_ = v; }
    int32_t StreamVersion() const { return streamVersion_; }
    void SetStreamVersion(int32_t version) { streamVersion_ = version; }

    void SetTokenStyle(int i, const TQP_StyleEntry& entry) { styles_[size_t(uint8_t(i))] = entry; }
    const TQP_StyleEntry& GetTokenStyle(int i) const { return styles_[size_t(uint8_t(i))]; }
    uint8_t GetStyleIndex(int token) const { return tokenMap_[size_t(uint8_t(token))]; }
    void SetStyleIndex(int token, uint8_t style) { tokenMap_[size_t(uint8_t(token))] = style; }
    // 0 unchanged, 1 lower case, 2 upper case, 3 initial capital.
    void SetCapitalisation(int i, uint8_t c) { caps_[size_t(uint8_t(i))] = c; }
    uint8_t GetCapitalisation(int i) const { return caps_[size_t(uint8_t(i))]; }
    // Slots 1..50; other numbers are ignored (set) or give an unused slot (get).
    void SetEditableStyle(int n, const TQP_EditableStyle& style);
    TQP_EditableStyle GetEditableStyle(int n) const;
    bool HasHotspots() const;

    int32_t GetTabColumn(int i) const { return i >= 0 && i < kTabColumns ? tabColumns_[size_t(i)] : -1; }
    void SetTabColumn(int i, int32_t column);
    // Stores all 32 and sorts the used ones (those before the first -1, or all) ascending.
    void SetTabColumns(const std::array<int32_t, kTabColumns>& columns);
    const std::array<int32_t, kTabColumns>& GetTabColumns() const { return tabColumns_; }
    // The tab columns and TabDefault as tab stops.
    TTabStops TabStops() const { return TTabStops{tabColumns_.data(), kTabColumns, tabDefault_}; }
    // The next tab stop after display column c: the first tab column above c, else the next multiple of TabDefault.
    int32_t NextTabColumn(int32_t column) const { return TabStops().Next(column); }
    // The 0-based display column of a character offset of store, laid out with these tab stops.
    int32_t DisplayColumn(const TTextStore& store, int32_t position) const { return DisplayColumnAt(store, position, TabStops()); }
    // Lays out a row; selStart and selEnd are byte offsets relative to the row start.
    void ExpandTabs(const TLineNode& row, int32_t selStart, int32_t selEnd, TTabLayout& layout,
                    TCodePage page = TCodePage::Utf8) const;
    // The blanks that fill from display column from to column to (TABs first with qpoUseTAB).
    std::string InsertFill(int32_t from, int32_t to) const;

    // An empty state set means {0}. Replaces the table with equal states; EKeywords "Ambigious key table
    // state definition" when the states only overlap another table's; with all 21 slots taken it replaces
    // the last. The keyword lookup is rebuilt; on any error the settings are unchanged.
    void AddKeywordTable(const TStateSet& states, std::string_view wordEnd, uint8_t caseSensitive,
                         const std::vector<std::pair<std::string, int32_t>>& words);
    int KeywordTableCount() const { return int(keywordTables_.size()); }
    const TKeywordDefinitions& KeywordTable(int i) const { return keywordTables_[size_t(i)]; }
    // The lookup built from the keyword tables; nil when there are none.
    TKeywords* KeywordLookup() const { return keywordLookup_.get(); }
    // Files the words of every keyword table again under caseSensitive. EKeywords when that makes
    // duplicates; the tables are then unchanged.
    void SetKeywordTablesCase(uint8_t caseSensitive);

    // Controls that paint with these settings, each once. The first makes the style fonts (RebuildFonts);
    // when the last leaves they are freed.
    void AddUser(TQuillopaneView* user);
    void RemoveUser(TQuillopaneView* user);
    int32_t UserCount() const { return int32_t(users_.size()); }
    // One font per used style entry, made anew (only while there are users).
    void RebuildFonts();
    TStyleFonts* StyleFonts() const { return fonts_.get(); }

    TAutoReplace& AutoReplace() { return *autoReplace_; }
    const TAutoReplace& AutoReplace() const { return *autoReplace_; }
    TCodeTemplates& Templates() { return *templates_; }
    const TCodeTemplates& Templates() const { return *templates_; }
    TKeyboardActionContoller& KeyController() { return *keyController_; }
    const TKeyboardActionContoller& KeyController() const { return *keyController_; }

    // Exchanges every stored field with other's; the users, the owned lists' identity and the stream
    // version stay. A loader that reads into a fresh object installs it with this.
    void SwapContents(TQP_Settings& other) noexcept;

private:
    void ReadFrom(TStream& stream);
    static std::unique_ptr<TKeywords> BuildLookup(const std::vector<TKeywordDefinitions>& tables);

    // The plain values are the TQP_SettingsValues base; the owned lists keep their identity.
    std::unique_ptr<TAutoReplace> autoReplace_;
    std::unique_ptr<TCodeTemplates> templates_;
    std::unique_ptr<TKeyboardActionContoller> keyController_;
    // Not part of the stream form: a load keeps them.
    bool printerFonts_ = false;
    std::vector<TQuillopaneView*> users_;
    std::unique_ptr<TStyleFonts> fonts_;
    int32_t streamVersion_ = kCurrentStreamVersion;
};
