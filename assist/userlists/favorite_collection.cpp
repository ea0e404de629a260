/*
 * Describes the favourite and program items to the XML layer, sorts programs by title, and chooses
 * the address handed to an external program. Each class description is a function-local static,
 * built on first use and then shared. ExternalProgramUrl tries its sources in a fixed order and
 * returns at the first that yields an address, with a file URL as the last resort.
 */
#include "favorite_collection.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <QFile>
#include <QUrl>
#include <unordered_map>

const TXMLClassInfo& TFavoriteCollectionItem::StaticClassInfo()
{
    using T = TFavoriteCollectionItem;
    static const TXMLClassInfo info =
        TXMLClassBuilder<T>::Item("TFavoriteCollectionItem").Field("Link", &T::Link).Field("Title", &T::Title).Build();
    return info;
}

const TXMLClassInfo& TFavoritesGroupCollectionItem::StaticClassInfo()
{
    using T = TFavoritesGroupCollectionItem;
    // Links has a const and a non-const overload, so the cast names the one that returns a
    // changeable collection.
    static const TXMLClassInfo info =
        TXMLClassBuilder<T>::Item("TFavoritesGroupCollectionItem")
            .List("Links", static_cast<TFavoriteCollection& (T::*)()>(&T::Links))
            .Field("Title", &T::Title)
            .Build();
    return info;
}

const TXMLClassInfo& TProgramCollectionItem::StaticClassInfo()
{
    using T = TProgramCollectionItem;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TProgramCollectionItem")
                                          .Field("Filename", &T::Filename)
                                          .Field("Params", &T::Params)
                                          .Field("Title", &T::Title)
                                          .Build();
    return info;
}

void TProgramCollection::SortByTitle()
{
    // The places before sorting settle ties: "b", "A", "a" have places 0, 1, 2 and come out as
    // "A", "a", "b". The item addresses are the keys, and place.at throws for an address not
    // recorded here.
    std::unordered_map<const TXMLCollectionItem*, int> place;
    for (int i = 0; i < Count(); ++i)
        place[&ItemAt(i)] = i;
    Sort([&place](const TXMLCollectionItem& a, const TXMLCollectionItem& b) {
        const int byTitle = CompareTextAscii(static_cast<const TProgramCollectionItem&>(a).Title,
                                             static_cast<const TProgramCollectionItem&>(b).Title);
        return byTitle != 0 ? byTitle : place.at(&a) - place.at(&b);
    });
}

namespace {

std::string LocalFileUrl(const std::string& fileName)
{
    if (fileName.empty())
        return "file://";
    return QUrl::fromLocalFile(QFile::decodeName(fileName.c_str())).toString(QUrl::FullyEncoded).toStdString();
}

// The esi address when it is an absolute web address, fully encoded; else nothing.
std::string WebAddress(const std::string& address)
{
    const QUrl url(BytesToQString(Trim(address)), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // The host test refuses "http:page.htm", which has a web scheme but names no server.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

std::string ExternalProgramUrl(const std::string& previewUrl, const std::string& fileName, bool image,
                               const std::function<std::string(const std::string&)>& fileToUrl)
{
    if (image)
        return LocalFileUrl(fileName);
    if (previewUrl != fileName)
        if (std::string web = WebAddress(previewUrl); !web.empty())
            return web;
    // Calling an empty std::function throws, so fileToUrl is tested before use.
    if (!fileName.empty() && fileToUrl)
        if (std::string mapped = fileToUrl(fileName); mapped != fileName && !mapped.empty())
            return mapped;
    return LocalFileUrl(fileName);
}
