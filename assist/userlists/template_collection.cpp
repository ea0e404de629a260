/*
 * Describes templates and template pages to the XML layer and produces the text a template gives a
 * new document. GetTemplateText branches on the template type: text comes from the item or from a
 * file brought to uniform line ends, while a script is handed to the host. External and script
 * templates both find their file through ResolveTemplateFile, so they share one base folder.
 */
#include "template_collection.h"
#include "assist/webutil/web_func.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include <filesystem>

std::vector<TScriptEngineEntry> KnownScriptEngines()
{
    std::vector<TScriptEngineEntry> engines;
    // Nothing sorts the names afterwards, so a new one has to be put in its sorted place.
    for (const char* name : {"ActivePHP", "ActivePerl", "ActivePython", "ActiveRuby", "ActiveTcl", "JScript", "VBScript"})
        engines.push_back({name, false});
    return engines;
}

const TXMLClassInfo& THTMLTemplateCollectionItem::StaticClassInfo()
{
    using T = THTMLTemplateCollectionItem;
    // CData() belongs to the field named just before it, TemplateText, so a new field must not
    // come between the two.
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("THTMLTemplateCollectionItem")
                                          .Field("FileProfile", &T::FileProfile)
                                          .Field("ScriptLanguage", &T::ScriptLanguage)
                                          .Field("TemplateFile", &T::TemplateFile)
                                          .Field("TemplateText", &T::TemplateText)
                                          .CData()
                                          .Field("TemplateTitle", &T::TemplateTitle)
                                          .Field("TemplateType", &T::TemplateType)
                                          .Build();
    return info;
}

// Copies field by field; a field added to the class must be added here as well as to
// StaticClassInfo.
void THTMLTemplateCollectionItem::Assign(const THTMLTemplateCollectionItem& other)
{
    TemplateTitle = other.TemplateTitle;
    TemplateFile = other.TemplateFile;
    TemplateText = other.TemplateText;
    TemplateType = other.TemplateType;
    FileProfile = other.FileProfile;
    ScriptLanguage = other.ScriptLanguage;
}

const TXMLClassInfo& THTMLTemplatePageCollectionItem::StaticClassInfo()
{
    using T = THTMLTemplatePageCollectionItem;
    static const TXMLClassInfo info =
        TXMLClassBuilder<T>::Item("THTMLTemplatePageCollectionItem")
            .Field("HTMLTemplatePageTitle", &T::HTMLTemplatePageTitle)
            .List("HTMLTemplates", static_cast<THTMLTemplateCollection& (T::*)()>(&T::HTMLTemplates))
            .Build();
    return info;
}

std::string ResolveTemplateFile(const THTMLTemplateCollectionItem& item, const std::string& dataDir)
{
    // URL resolution replaces what follows the last slash, so the delimiter keeps the last folder:
    // "/data/" with "a.htm" gives "/data/a.htm", where "/data" would give "/a.htm".
    return ResolveRelativeUrl(AddTrailingDelimiter(BackslashToSlash(dataDir)), item.TemplateFile);
}

namespace {

// The file's lines, each ended by CR LF, whatever line ends it had; the text stops at a NUL byte.
std::string AsCrLfLines(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::string out;
    // Only an estimate of the added CRs; the string still grows when lines are short.
    out.reserve(text.size() + text.size() / 16 + 2);
    size_t start = 0;
    // "a\nb" becomes "a\r\nb\r\n", while "a\n" gains no extra blank line and an empty text stays
    // empty.
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        out.append(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        out += "\r\n";
        if (end == std::string_view::npos)
            break;
        // CR LF is skipped as one line end; a lone CR or LF counts by itself, so blank lines
        // survive.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

} // namespace

std::optional<std::string> GetTemplateText(const THTMLTemplateCollectionItem* item, const std::string& dataDir,
                                           TUserListsHost& host)
{
    // No value means there is no text to use, unlike an empty string, which is a valid empty
    // template.
    if (!item)
        return std::nullopt;
    switch (item->TemplateType) {
    case ttExternal: {
        // A folder, an unreadable file and one over the cap are no template file either.
        try {
            // The file's bytes are in its own page: the new document gets them as text.
            return AsCrLfLines(TextOfBytes(ReadWholeFile(ResolveTemplateFile(*item, dataDir), kMaxTemplateFileSize)));
        } catch (const Exception&) {
            Dialogs().MessageDlg("Template file not found!", mtError, Btn(mbOK), 0);
            return std::nullopt;
        }
    }
    case ttScript: {
        const std::string path = ResolveTemplateFile(*item, dataDir);
        std::error_code ec;
        // With ec a failed check yields false instead of throwing, and the script is then not run.
        if (std::filesystem::is_regular_file(path, ec))
            host.RunScriptFile(path, item->ScriptLanguage);
        return std::nullopt;
    }
    // TemplateType is a plain integer, so a value outside the enum also lands here and counts as
    // internal.
    default:
        return item->TemplateText;
    }
}
