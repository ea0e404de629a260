/*
 * Describes the tag and page classes to the XML layer, picks a text by language, and turns a tag
 * into what it inserts or runs. Captions and descriptions are looked up separately, so a text that
 * lacks one of them can still supply the other. GetHTMLTagTexts branches on the tag's Mode and
 * sets Ok last, so the early returns report failure. The shortcut table is built on first use and
 * shared from then on; positions in it are what TagShortCutIndex returns and what the editor's
 * shortcut box is built on, so its order matters.
 */
#include "html_page_collection.h"
#include "assist/webutil/esi_funcs.h"
#include "assist/webutil/web_func.h"
#include "platform/dialog_service.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include "platform/virtual_keys.h"
#include <filesystem>

const TXMLClassInfo& TTagTextCollectionItem::StaticClassInfo()
{
    using T = TTagTextCollectionItem;
    static const TXMLClassInfo info =
        TXMLClassBuilder<T>::Item("TTagTextCollectionItem").Field("c", &T::c).Field("d", &T::d).Field("lng", &T::lng).Build();
    return info;
}

namespace {

// The field of the first text in language, else of the last "en" text; empty ones do not count.
std::string LanguageText(const TTagTextCollection& texts, std::string_view language,
                         std::string TTagTextCollectionItem::*field)
{
    // Points into texts, so nothing is copied before the return. A later "en" text overwrites it,
    // while a match for language ends the loop at once: asked for "de" with "en" texts "A" and
    // "B", the result is "B".
    const std::string* english = nullptr;
    for (int i = 0; i < texts.Count(); ++i) {
        const TTagTextCollectionItem& t = texts.GetItem(i);
        if ((t.*field).empty())
            continue;
        if (t.lng == language)
            return t.*field;
        if (t.lng == "en")
            english = &(t.*field);
    }
    return english ? *english : std::string();
}

} // namespace

std::string TTagTextCollection::GetCaption(std::string_view language) const
{
    std::string caption = LanguageText(*this, language, &TTagTextCollectionItem::c);
    if (!caption.empty())
        return caption;
    // The title is read through the pointer at the time of the call, so it follows later changes
    // to the tag. It is returned even when it is empty.
    return ownerTag_ ? ownerTag_->HTMLTagTitle : "unnamed";
}

std::string TTagTextCollection::GetDescription(std::string_view language) const
{
    return LanguageText(*this, language, &TTagTextCollectionItem::d);
}

void TTagTextCollection::Assign(const TTagTextCollection& other)
{
    // Clearing comes first, so other must be a different collection: its items have to be there
    // still when the loop starts.
    Clear();
    for (int i = 0; i < other.Count(); ++i) {
        const TTagTextCollectionItem& from = other.GetItem(i);
        TTagTextCollectionItem& to = Add();
        to.c = from.c;
        to.d = from.d;
        to.lng = from.lng;
    }
}

const TXMLClassInfo& THTMLTagCollectionItem::StaticClassInfo()
{
    using T = THTMLTagCollectionItem;
    // HTMLTagInfos has a const and a non-const overload; the cast picks the non-const one, since
    // the bare name would be ambiguous.
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("THTMLTagCollectionItem")
                                          .Field("Filename", &T::Filename)
                                          .Field("HTMLTagBegin", &T::HTMLTagBegin)
                                          .CData()
                                          .Field("HTMLTagEnd", &T::HTMLTagEnd)
                                          .CData()
                                          .List("HTMLTagInfos", static_cast<TTagTextCollection& (T::*)()>(&T::HTMLTagInfos))
                                          .Field("HTMLTagTitle", &T::HTMLTagTitle)
                                          .Field("Mode", &T::Mode)
                                          .Field("ScriptLanguage", &T::ScriptLanguage)
                                          .Field("ShortCut", &T::ShortCut)
                                          .Field("Steno", &T::Steno)
                                          .Build();
    return info;
}

void THTMLTagCollectionItem::Assign(const THTMLTagCollectionItem& other)
{
    Filename = other.Filename;
    HTMLTagBegin = other.HTMLTagBegin;
    HTMLTagEnd = other.HTMLTagEnd;
    HTMLTagTitle = other.HTMLTagTitle;
    Mode = other.Mode;
    ScriptLanguage = other.ScriptLanguage;
    ShortCut = other.ShortCut;
    Steno = other.Steno;
    // Copies the contents and not the pointer: this item's collection must go on naming this item
    // as its owner, or captions would fall back to the title of other.
    infos_->Assign(*other.infos_);
}

const TXMLClassInfo& THTMLPageCollectionItem::StaticClassInfo()
{
    using T = THTMLPageCollectionItem;
    static const TXMLClassInfo info =
        TXMLClassBuilder<T>::Item("THTMLPageCollectionItem")
            .List("HTMLTags", static_cast<THTMLTagCollection& (T::*)()>(&T::HTMLTags))
            .List("PageInfos", static_cast<TTagTextCollection& (T::*)()>(&T::PageInfos))
            .Build();
    return info;
}

const std::array<uint16_t, kTagShortCutCount>& TagShortCuts()
{
    // Four groups of 10 digits, 25 letters and 3 single keys make 40 + 25 + 3 = 68 entries, which
    // must equal kTagShortCutCount because t[n++] is not bounds-checked.
    static const std::array<uint16_t, kTagShortCutCount> table = [] {
        std::array<uint16_t, kTagShortCutCount> t{};
        size_t n = 0;
        // Position 0 is Ctrl+1, 9 is Ctrl+0 and 10 is Shift+Ctrl+1. The character codes of digits
        // and capital letters double as their virtual key codes.
        const uint16_t digitGroups[] = {scCtrl, uint16_t(scShift | scCtrl), uint16_t(scShift | scAlt),
                                        uint16_t(scCtrl | scAlt)};
        for (uint16_t modifiers : digitGroups)
            for (char digit : std::string_view("1234567890"))
                t[n++] = uint16_t(modifiers | uint8_t(digit));
        for (char letter = 'A'; letter <= 'Y'; ++letter)
            t[n++] = uint16_t(scShift | scCtrl | uint8_t(letter));
        t[n++] = uint16_t(scShift | VK_RETURN);
        t[n++] = uint16_t(scShift | VK_SPACE);
        t[n++] = uint16_t(scCtrl | VK_RETURN);
        return t;
    }();
    return table;
}

int TagShortCutIndex(int32_t value)
{
    // No entry is 0, as each one holds a key code, so a tag without a shortcut (0) gives -1.
    const auto& table = TagShortCuts();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == value)
            return int(i);
    return -1;
}

std::string ResolveTagFile(const THTMLTagCollectionItem& tag, const std::string& dataDir)
{
    // The base needs forward slashes and a closing delimiter, because resolving a relative URL
    // drops whatever follows the last slash of the base.
    return ResolveRelativeUrl(AddTrailingDelimiter(BackslashToSlash(dataDir)), tag.Filename);
}

THTMLTagTexts GetHTMLTagTexts(const THTMLTagCollectionItem& tag, const std::string& dataDir)
{
    THTMLTagTexts texts;
    switch (tag.Mode) {
    case tmFile: {
        const std::string path = ResolveTagFile(tag, dataDir);
        std::error_code ec;
        // The error_code overloads do not throw. A missing file or a folder ends here without a
        // message, unlike a failed read below.
        if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
            return texts;
        std::string text;
        try {
            text = ReadWholeFile(path);
        } catch (const Exception& e) {
            Dialogs().MessageDlgFmt("Cannot read the snippet file \"%s\": %s", {path, std::string(e.what())}, mtError,
                                    Btn(mbOK), 0);
            return texts;
        }
        // Cuts the text at the first NUL. Without one, find gives npos and min keeps the full
        // size; "ab", NUL, "cd" has size 5 and is cut to 2.
        text.resize(std::min(text.size(), text.find('\0')));
        text = NormalizeLineBreaks(text);
        // "<b>###split-snippet###</b>" gives "<b>" and "</b>". Without a marker, npos makes the
        // whole text Begin and End stays empty; a second marker stays in End as text.
        const size_t split = text.find(kSnippetSplitMarker);
        texts.Begin = text.substr(0, split);
        if (split != std::string::npos)
            texts.End = text.substr(split + kSnippetSplitMarker.size());
        break;
    }
    case tmActiveScript:
    // Modes 3 and 4 have no enumerator but are script kinds too, with their engine fixed in
    // TagScriptEngine. The script's existence is not checked here, so Ok becomes true even for a
    // missing file.
    case 3:
    case 4:
        texts.Begin = ResolveTagFile(tag, dataDir);
        break;
    // Takes tmInternal and also a Mode value that has no case above.
    default:
        texts.Begin = tag.HTMLTagBegin;
        texts.End = tag.HTMLTagEnd;
        break;
    }
    texts.Ok = true;
    return texts;
}
