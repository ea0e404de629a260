/*
 * Keeps the list of syntax schemes, whose entries each own a parser, and the list of colour
 * themes. The scheme list holds one set of editor settings: its setters store a value and push it
 * into the schemes, while an entry's ApplySettings fetches the whole set. Compile fills an entry's
 * tables, then adds keywords, style and settings in that order. The style text is kept in the
 * entry and, once compiled, read back from the scheme.
 */
#include "syntax_collection.h"
#include "manual_options.h"
#include "editor/core/scheme/compiled_tables.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "platform/dialog_service.h"
#include "platform/safe_file.h"
#include "platform/stream_io.h"
#include "platform/strutil.h"
#include <filesystem>

namespace {

// The compile-failure box is centred horizontally, this far from the top of the screen.
constexpr int kCompileMessageTop = 200;

// Compiled tables are small; a larger file is not one.
constexpr int64_t kMaxCompiledTablesFile = int64_t(64) << 20;

bool IsCompiledTablesFile(const std::string& fileName)
{
    // Only the last extension counts: "a.SCC" is a tables file, "a.scc.txt" is compiled as a
    // script.
    const std::string ext = LowerCaseAscii(std::filesystem::path(fileName).extension().string());
    return ext == ".scc" || ext == ".ccs";
}

// The text font settings, and the line-number font two points smaller.
void PushFontName(TQP_Settings& s, const std::string& name)
{
    s.SetFontName(name);
    // The gutter font is copied, changed in one member and set back, so its other members keep
    // their values.
    TQP_FontData numbers = s.GutterFont();
    numbers.Name = name;
    s.SetGutterFont(numbers);
}

void PushFontCharset(TQP_Settings& s, uint8_t charset)
{
    s.SetCharset(charset);
    TQP_FontData numbers = s.GutterFont();
    numbers.Charset = charset;
    s.SetGutterFont(numbers);
}

void PushFontSize(TQP_Settings& s, uint8_t size)
{
    s.SetFontSize(size);
    TQP_FontData numbers = s.GutterFont();
    // A text size of 10 gives line numbers of size 8.
    numbers.Size = int32_t(size) - 2;
    s.SetGutterFont(numbers);
}

void PushWordWrap(TQP_Settings& s, bool on)
{
    // Works on the scheme's own option word and touches the wrap bit alone: 0x401 with wrapping
    // off becomes 0x1.
    s.SetOptions(on ? s.Options() | TSyntaxCollection::kWordWrapBit : s.Options() & ~TSyntaxCollection::kWordWrapBit);
}

} // namespace

TSyntaxCollectionItem::TSyntaxCollectionItem(TSyntaxCollection& collection)
    : TXMLCollectionItem(collection), scheme_(std::make_unique<TQuillopaneParser>()), schemeDir_(collection.SchemeDir())
{
}

// Defined here because the header only declares TQuillopaneParser, and unique_ptr needs the
// complete type to delete it.
TSyntaxCollectionItem::~TSyntaxCollectionItem() = default;

const TXMLClassInfo& TSyntaxCollectionItem::StaticClassInfo()
{
    using T = TSyntaxCollectionItem;
    // Style goes through its accessors, so reading the property gives the scheme's present style
    // once it is compiled.
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TSyntaxCollectionItem")
                                          .Field("Filename", &T::Filename)
                                          .Field("Name", &T::Name)
                                          .Field("PHPKeywords", &T::PHPKeywords)
                                          .Property("Style", &T::GetStyle, &T::SetStyle)
                                          .Field("ThemeTitle", &T::ThemeTitle)
                                          .Field("Title", &T::Title)
                                          .Build();
    return info;
}

TSyntaxCollection& TSyntaxCollectionItem::List() const
{
    // The cast holds because the constructor accepts nothing but a TSyntaxCollection.
    return static_cast<TSyntaxCollection&>(Collection());
}

std::string TSyntaxCollectionItem::GetStyle() const
{
    // The string is also written back to style_, which is mutable for this, so a later Compile
    // applies the style last read.
    if (compiled_)
        style_ = scheme_->GetStyleString();
    return style_;
}

void TSyntaxCollectionItem::SetStyle(const std::string& style)
{
    // The comparison is with the remembered text, not with the scheme's present style.
    if (style == style_)
        return;
    style_ = style;
    ApplySettings();
}

bool TSyntaxCollectionItem::ApplyStyle(const std::string& style)
{
    // Stored before the scheme sees it, so a rejected text is remembered too.
    style_ = style;
    try {
        scheme_->SetStyleString(style);
    } catch (const Exception&) {
        return false;
    }
    ApplySettings();
    return true;
}

bool TSyntaxCollectionItem::Compile()
{
    // The two parts are joined as they are, so the folder must end with its own separator.
    const std::string path = schemeDir_ + Filename;
    std::error_code ec;
    // Nothing has been touched yet: tables from an earlier compile and compiled_ stay as they
    // were.
    if (Filename.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    // An Exception from anywhere in this block, reading the file included, clears the scheme, even
    // of tables an earlier compile left.
    try {
        if (IsCompiledTablesFile(Filename)) {
            TMemoryStream tables(ReadWholeFile(path, kMaxCompiledTablesFile));
            // Tables older than the oldest readable version leave the scheme as it is.
            if (tables.GetSize() < 2 || StreamReadWord(tables) < kOldestSchemeTablesVersion)
                return false;
            // The version check has moved past the first word, and the load needs the stream from
            // its start.
            tables.SetPosition(0);
            scheme_->LoadFromStream(tables);
        } else {
            scheme_->SetScript(path);
            scheme_->CompileScript();
        }
    } catch (const Exception&) {
        // A compile stops part-way; half-filled tables are worse than none.
        scheme_->Clear();
        scheme_->TablesChanged();
        // From here GetStyle returns the remembered text again, so the user's style outlives the
        // failed compile.
        compiled_ = false;
        ApplySettings();
        return false;
    }
    // Set before keywords and style: if one of those throws, Compile returns false but the tables
    // stay and Compiled() is true.
    compiled_ = true;
    try {
        if (PHPKeywords && List().OnAddKeywords)
            List().OnAddKeywords(*this, 1);
        if (!Trim(style_).empty())
            scheme_->SetStyleString(style_);
        // Comes last so that the list's values win over the same settings made by the tables, the
        // keyword handler or the style.
        ApplySettings();
    } catch (const Exception&) {
        return false;
    }
    return true;
}

void TSyntaxCollectionItem::ApplySettings()
{
    const TSyntaxCollection& list = List();
    TQP_Settings& s = scheme_->Settings();
    // Replaces the whole option word, so it must run before PushWordWrap, which changes one bit of
    // it.
    s.SetOptions(list.Options());
    s.SetIndentStep(list.IndentStep());
    s.SetWrapAtColumn(list.WrapColumn());
    s.SetTabDefault(list.TabStop());
    PushFontCharset(s, list.FontCharset());
    PushFontSize(s, list.FontSize());
    PushFontName(s, list.FontName());
    s.SetRightMargin(list.RightMargin());
    // wordWrap_ decides the bit whatever options_ says: options 0x400 with wrapping off reach the
    // scheme as 0.
    PushWordWrap(s, list.WordWrap());
}

TSyntaxCollection::TSyntaxCollection()
{
    // Until the user's options arrive, the list carries what a fresh scheme has.
    const TQP_Settings defaults;
    tabStop_ = defaults.TabDefault();
    indentStep_ = defaults.IndentStep();
    wrapColumn_ = defaults.WrapAtColumn();
    rightMargin_ = defaults.RightMargin();
    options_ = defaults.Options();
    fontCharset_ = defaults.Charset();
    fontSize_ = uint8_t(defaults.FontSize());
    fontName_ = defaults.FontName();
    // Both flags are read from the option word, so flag and bit agree from the start.
    wordWrap_ = (options_ & kWordWrapBit) != 0;
    showControlChars_ = (options_ & kShowAllCharsBit) != 0;
}

TSyntaxCollectionItem* TSyntaxCollection::FindByName(const std::string& name)
{
    if (Count() == 0)
        return nullptr;
    // Among entries with the same name the first one wins.
    for (int i = 0; i < Count(); ++i)
        if (SameTextAscii(GetItem(i).Name, name))
            return &GetItem(i);
    return &GetItem(0);
}

void TSyntaxCollection::CompileAll()
{
    // An entry with an empty Filename or a missing file fails as well and gets its own box.
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i).Compile())
            Dialogs().MessageDlgPosHelpFmt("Can not compile \"%s\".", {GetItem(i).Title}, mtInformation, Btn(mbOK), 0,
                                           -1, kCompileMessageTop);
}

void TSyntaxCollection::RefreshEditors()
{
    for (int i = 0; i < Count(); ++i) {
        TQuillopaneParser& scheme = GetItem(i).Scheme();
        if (!scheme.Editors().empty())
            scheme.RefreshEditors();
    }
}

void TSyntaxCollection::ForEachScheme(const std::function<void(TQP_Settings&)>& push)
{
    // Schemes without tables are included. With no entries nothing is pushed, but the setter has
    // stored its value for a later ApplySettings.
    for (int i = 0; i < Count(); ++i)
        push(GetItem(i).Scheme().Settings());
}

void TSyntaxCollection::SetTabStop(int32_t value)
{
    // Zero and negative values become 1, and the corrected value is both stored and pushed.
    tabStop_ = value < 1 ? 1 : value;
    ForEachScheme([&](TQP_Settings& s) { s.SetTabDefault(tabStop_); });
}

void TSyntaxCollection::SetIndentStep(int32_t value)
{
    indentStep_ = value < 1 ? 1 : value;
    ForEachScheme([&](TQP_Settings& s) { s.SetIndentStep(indentStep_); });
}

void TSyntaxCollection::SetWrapColumn(int32_t value)
{
    wrapColumn_ = value;
    ForEachScheme([&](TQP_Settings& s) { s.SetWrapAtColumn(value); });
}

void TSyntaxCollection::SetRightMargin(int32_t value)
{
    rightMargin_ = value;
    ForEachScheme([&](TQP_Settings& s) { s.SetRightMargin(value); });
}

void TSyntaxCollection::SetOptions(uint32_t value)
{
    // wordWrap_ and showControlChars_ are not derived again here; ApplyEditorOptions sets both
    // afterwards.
    options_ = value;
    ForEachScheme([&](TQP_Settings& s) { s.SetOptions(value); });
}

void TSyntaxCollection::SetOption(uint32_t mask, bool on)
{
    // Applied to the list's word and to each scheme's own word, so bits outside the mask may
    // differ between schemes and survive. Switching mask 0x2000 off turns 0x2010 into 0x10.
    const auto apply = [&](uint32_t word) { return on ? word | mask : word & ~mask; };
    options_ = apply(options_);
    ForEachScheme([&](TQP_Settings& s) { s.SetOptions(apply(s.Options())); });
}

void TSyntaxCollection::SetShowControlChars(bool on)
{
    showControlChars_ = on;
    SetOption(kShowAllCharsBit, on);
}

void TSyntaxCollection::SetWordWrap(bool on)
{
    // options_ keeps its old wrap bit; ApplySettings allows for that by pushing this flag after
    // the options.
    wordWrap_ = on;
    ForEachScheme([&](TQP_Settings& s) { PushWordWrap(s, on); });
}

void TSyntaxCollection::SetFontName(const std::string& name)
{
    fontName_ = name;
    ForEachScheme([&](TQP_Settings& s) { PushFontName(s, name); });
}

void TSyntaxCollection::SetFontCharset(uint8_t charset)
{
    fontCharset_ = charset;
    ForEachScheme([&](TQP_Settings& s) { PushFontCharset(s, charset); });
}

void TSyntaxCollection::SetFontSize(uint8_t size)
{
    fontSize_ = size;
    ForEachScheme([&](TQP_Settings& s) { PushFontSize(s, size); });
}

void TSyntaxCollection::SetSchemeDir(const std::string& dir)
{
    schemeDir_ = dir;
    // Entries just remember the folder; it takes effect at their next Compile.
    for (int i = 0; i < Count(); ++i)
        GetItem(i).SetSchemeDir(dir);
}

void TSyntaxCollection::ApplyEditorOptions(const TManualOptions& options)
{
    // Must come first, since it overwrites the word in which the later calls change single bits.
    SetOptions(uint32_t(options.Options));
    SetFontName(options.FontName);
    SetIndentStep(options.IndentStep);
    SetWrapColumn(options.WrapColumn);
    SetTabStop(options.TabStop);
    SetFontCharset(options.FontCharset);
    SetFontSize(options.FontSize);
    SetRightMargin(options.RightMargin);
    SetWordWrap(options.WordWrap);
    SetShowControlChars(options.ShowControlChars);
    // Forced bits come last so that no user option undoes them: 0x2000 ends up off even if
    // options.Options had it. The two masks share no bit with each other, nor with the wrap and
    // control-character bits.
    SetOption(kForcedOnOptions, true);
    SetOption(kForcedOffOptions, false);
}

const TXMLClassInfo& TSyntaxThemesCollectionItem::StaticClassInfo()
{
    using T = TSyntaxThemesCollectionItem;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TSyntaxThemesCollectionItem")
                                          .Field("Styles", &T::Styles)
                                          .Field("SyntaxFile", &T::SyntaxFile)
                                          .Field("Title", &T::Title)
                                          .Build();
    return info;
}

TSyntaxThemesCollectionItem* TSyntaxThemesCollection::FindTheme(const std::string& title, const std::string& syntaxFile)
{
    for (int i = 0; i < Count(); ++i) {
        TSyntaxThemesCollectionItem& theme = GetItem(i);
        // Both texts must match, so themes of different schemes may share a title. Unlike
        // FindByName, a miss does not fall back to the first entry.
        if (SameTextAscii(theme.Title, title) && SameTextAscii(theme.SyntaxFile, syntaxFile))
            return &theme;
    }
    return nullptr;
}
