/*
 * Moves the settings between memory and an INI file through one template, Exchange, which ties a
 * section and key to a member and a default. Load runs it with a TIniReader and Save with a
 * TIniWriter, so both directions use the same names and defaults. The module list is the
 * exception: it goes through SetModules on the way in, so that text from the file meets the same
 * order as a list set by the program. Save starts from the file as it stands and ends with
 * UpdateFile.
 */
#include "manual_options.h"
#include "comma_text.h"
#include "ini_exchange.h"
#include "ini_file.h"
#include "platform/strutil.h"
#include <algorithm>
#include <type_traits>

const std::vector<std::string>& TManualOptions::DefaultXMLSingleTags()
{
    // Parsed at the first call and kept until the program ends, so the returned reference stays
    // valid and callers may hold it.
    static const std::vector<std::string> tags =
        ParseCommaText("area,base,basefont,br,col,frame,hr,img,input,isindex,link,meta,param");
    return tags;
}

const std::vector<std::string>& TManualOptions::DefaultHelps()
{
    static const std::vector<std::string> helps = {
        "https://www.php.net/manual-lookup.php?pattern=%f",
        "https://devdocs.io/#q=php%20%f",
    };
    return helps;
}

// Path is built from the parameter and not from programDir_, which is declared last in the class
// and so is not yet initialised at that point. The two lists start as copies of the shared
// defaults, so editing them leaves the defaults alone.
TManualOptions::TManualOptions(const std::string& programDir)
    : Path(programDir + "plugin/"), XMLSingleTags(DefaultXMLSingleTags()), Helps(DefaultHelps()), programDir_(programDir)
{
}

void TManualOptions::SetModules(std::vector<std::string> modules)
{
    // std::unique only removes neighbours, so the sort must come first and must ignore case just
    // as the equality test does. Being stable, it lets the spelling given first survive: "mysql",
    // "GD", "gd" sorts to "GD", "gd", "mysql" and ends as "GD", "mysql".
    std::stable_sort(modules.begin(), modules.end(),
                     [](const std::string& a, const std::string& b) { return CompareTextAscii(a, b) < 0; });
    modules.erase(std::unique(modules.begin(), modules.end(),
                              [](const std::string& a, const std::string& b) { return SameTextAscii(a, b); }),
                  modules.end());
    Modules = std::move(modules);
}

namespace {

// Opt is the plain class when loading and its const form when saving, so code that changes o must
// stay in the reading branch. The section and key texts are the file format, odd spellings
// included: a renamed key no longer finds the value a user has stored. A new option needs a line
// here, and its default should agree with the member's initialiser in the class.
template <typename Ini, typename Opt>
void Exchange(Ini& ini, Opt& o, const std::string& programDir, std::optional<int32_t> lastPHPVersion)
{
    constexpr bool reading = std::is_same_v<Ini, TIniReader>;
    ini.Bool("PhraseTranslator", "LogMode", o.LogMode, false);
    ini.Str("PhraseTranslator", "Language", o.Language, "");
    // The same default as in the constructor; the two must change together.
    ini.Str("Plugins", "Path", o.Path, programDir + "plugin/");
    ini.QuotedList("Plugins", "Toolbar", o.Toolbar, {});
    ini.Int("Editor", "Options", o.Options, TManualOptions::kDefaultEditorOptions);
    ini.Int("Editor", "IndentStep", o.IndentStep, 2);
    ini.Int("Editor", "TabStop", o.TabStop, 2);
    ini.Int("Editor", "WrapColumn", o.WrapColumn, 0);
    ini.Int("Editor", "RightMargin", o.RightMargin, 80);
    ini.Byte("Editor", "FontCharset", o.FontCharset, 0);
    ini.Byte("Editor", "FontSize", o.FontSize, 10);
    ini.Str("Editor", "FontName", o.FontName, "Courier New");
    ini.Bool("Editor", "WordWrap", o.WordWrap, true);
    ini.Bool("Editor", "ShowControlChars", o.ShowControlChars, false);
    ini.Bool("Editor", "ReplaceEntities", o.ReplaceEntities, true);
    ini.Bool("Editor", "EntitesToXML", o.EntitesToXML, false);
    ini.Bool("Editor", "XMLCompleteTags", o.XMLCompleteTags, true);
    // The numbers are the default, then the lowest and highest value: 0 within 0 to 2 here, 60
    // within 0 to 86400 (a day in seconds) for MaxRunTime.
    ini.Ranged("Editor", "XMLCompleteTagsMode", o.XMLCompleteTagsMode, 0, 0, 2);
    ini.Bool("Editor", "XMLAllowSingles", o.XMLAllowSingles, true);
    ini.QuotedList("Editor", "XMLSingleTags", o.XMLSingleTags, TManualOptions::DefaultXMLSingleTags());
    ini.Bool("Editor", "XMLTag_img", o.XMLTag_img, true);
    ini.Bool("Editor", "XMLTag_area", o.XMLTag_area, true);
    ini.Bool("Editor", "UsePreviewIE", o.UsePreviewIE, false);
    ini.Bool("Editor", "UsePreviewMozilla", o.UsePreviewMozilla, false);
    ini.Bool("Editor", "TempFilePreview", o.TempFilePreview, true);
    ini.Bool("Editor", "GroupedUndo", o.GroupedUndo, true);
    ini.Bool("Editor", "UnixLineBreaks", o.UnixLineBreaks, true);
    ini.Str("Editor", "DefaultProfile", o.DefaultProfile, "HTML");
    ini.Str("Editor", "UnknownProfile", o.UnknownProfile, "Plain text");
    ini.Bool("Editor", "HTMLTagInspector", o.HTMLTagInspector, true);
    ini.Bool("Editor", "CheckChanges", o.CheckChanges, true);
    ini.Int("Editor", "ChangeDiffSec", o.ChangeDiffSec, 5);
    ini.Bool("Editor", "ReOpenFiles", o.ReOpenFiles, false);
    ini.Bool("Editor", "ShowFocusLine", o.ShowFocusLine, false);
    ini.Int("Editor", "SearchNextMode", o.SearchNextMode, 0);
    ini.Bool("Window", "MaximizeFirstDoc", o.MaximizeFirstDoc, true);
    ini.Int("Window", "Size_X", o.Size_X, 800);
    ini.Int("Window", "Size_Y", o.Size_Y, 600);
    ini.Str("Help", "HTMLDoc", o.HTMLDoc, "");
    ini.Str("Help", "PHPDoc", o.PHPDoc, "");
    ini.AbsInt("Thumbs", "Size", o.Size, 60);
    // Writing has no condition, as Save passes no version and the key would otherwise be left out.
    // When reading, the last listed PHP version serves as the default.
    if (!reading || lastPHPVersion)
        ini.Int("PHP", "Version", o.Version, lastPHPVersion.value_or(0));
    // This has to be decided at compile time: SetModules cannot be called on the const object that
    // Save passes. Reading goes through a local list because the file may hold the names in any
    // order or twice.
    if constexpr (reading) {
        std::vector<std::string> modules;
        ini.List("PHP", "Modules", modules, {});
        o.SetModules(std::move(modules));
    } else {
        ini.List("PHP", "Modules", o.Modules, {});
    }
    ini.List("PHP", "Helps", o.Helps, TManualOptions::DefaultHelps());
    ini.Str("CVS", "Executable", o.Executable, "");
    ini.Bool("CVS", "Integration", o.Integration, false);
    ini.Bool("CVS", "DetailedProtocol", o.DetailedProtocol, false);
    ini.Str("Layout", "ToolbarTheme", o.ToolbarTheme, "Default");
    ini.Ranged("Scripts", "MaxRunTime", o.MaxRunTime, 60, 0, 86400);
    ini.Bool("Layout", "MultiLineTaskbar", o.MultiLineTaskbar, false);
    ini.Bool("Debug", "ShowExeptions", o.ShowExeptions, false);
    ini.Bool("Debugger", "Show", o.Show, false);
    ini.Int("Debugger", "Port", o.Port, 17869);
    ini.Str("Debugger", "Addr", o.Addr, "127.0.0.1");
    ini.List("Debugger", "AllowedPeers", o.AllowedPeers, {});
    ini.Int("Debugger", "MaxConnections", o.MaxConnections, 16);
    ini.Int("Debugger", "IdleTimeout", o.IdleTimeout, 30);
    ini.Bool("ImageTags", "Border", o.Border, true);
    ini.Bool("ImageTags", "Alt", o.Alt, true);
    ini.Int("ImageTags", "AltValue", o.AltValue, 0);
    ini.Bool("ImageTags", "LoadImagesFallback", o.LoadImagesFallback, true);
}

} // namespace

void TManualOptions::Load(const std::string& fileName, std::optional<int32_t> lastPHPVersion)
{
    const TIniFile ini(fileName);
    TIniReader r{ini};
    Exchange(r, *this, programDir_, lastPHPVersion);
}

void TManualOptions::Save(const std::string& fileName) const
{
    // The constructor reads the present file, which is how sections that Exchange does not name
    // survive the rewrite.
    TIniFile ini(fileName);
    TIniWriter w{ini};
    Exchange(w, *this, programDir_, std::nullopt);
    ini.UpdateFile();
}
