/*
 * Keeps the list of file profiles in step with an index file and a folder of profile files, and
 * looks profiles up by extension or name. LoadAtStartup drives the loading: it goes through the
 * index, or scans the folder when the index is missing, blank or damaged. Both ways end in
 * LoadEntry, which marks a damaged profile and collects its message instead of stopping.
 * RaiseErrors then throws all messages as one, so a caller that catches the exception still has a
 * filled list. KeepDamagedIndex can follow later, as it depends on the failed state the load left
 * behind.
 */
#include "file_profiles.h"
#include "folders.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// The extension as the platform gives it: from the last "." of the last path part, dot included.
std::string ExtractFileExt(const std::string& fileName)
{
    // The slash test keeps a dot in a folder name from counting: "a.b/c" has no extension, while
    // "conf/.htaccess" gives ".htaccess".
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot);
}

// An index of nothing but blanks names no profile: it is taken for damage.
bool IsBlankFile(const std::string& path)
{
    // A file that cannot be read is not called blank.
    try {
        return Trim(ReadWholeFile(path, 1 << 20)).empty();
    } catch (const Exception&) {
        return false;
    }
}

bool IsProfileFileName(const std::string& name)
{
    // The minimum of 7 is the 3 characters of the prefix plus the 4 of the suffix, so the two
    // cannot overlap; "FP_.XML" just passes.
    const std::string lower = LowerCaseAscii(name);
    return lower.size() >= 7 && lower.compare(0, 3, "fp_") == 0 && lower.compare(lower.size() - 4, 4, ".xml") == 0;
}

// A file, not a folder, as the platform's file test sees it.
bool FileExists(const std::string& path)
{
    // The error_code overloads report failure as a value, so a path that cannot be examined counts
    // as missing and throws nothing.
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

bool ContainsText(const std::vector<std::string>& list, const std::string& text)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return AnsiSameText(s, text); });
}

} // namespace

// The description is built on the first call and shared afterwards. Each string is paired with the
// member it stands for.
const TXMLClassInfo& TSourceMarkerCollectionItem::StaticClassInfo()
{
    using T = TSourceMarkerCollectionItem;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TSourceMarkerCollectionItem")
                                          .Field("Pattern", &T::Pattern)
                                          .Field("TitleMatch", &T::TitleMatch)
                                          .Field("TypeText", &T::TypeText)
                                          .Build();
    return info;
}

const TXMLClassInfo& TFileProfile::StaticClassInfo()
{
    using T = TFileProfile;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Object("TFileProfile")
                                          .Field("Extensions", &T::Extensions)
                                          .Field("IconFile", &T::IconFile)
                                          .Field("Name", &T::Name)
                                          .Field("SaveMask", &T::SaveMask)
                                          .List("SourceMarkers", &T::SourceMarkers)
                                          .Field("SyntaxProfile", &T::SyntaxProfile)
                                          .Field("TagCompletion", &T::TagCompletion)
                                          .Field("TagInspector", &T::TagInspector)
                                          .Build();
    return info;
}

// Only Active and Filename are registered; the icon indexes, Damaged and the profile itself are
// not part of this description.
const TXMLClassInfo& TFileProfileCollectionItem::StaticClassInfo()
{
    using T = TFileProfileCollectionItem;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("TFileProfileCollectionItem")
                                          .Field("Active", &T::Active)
                                          .Field("Filename", &T::Filename)
                                          .Build();
    return info;
}

TFileProfileCollectionItem* TFileProfileCollection::ProfileItem(int index)
{
    // With three entries, index 7 or -1 gives entry 0, so null means an empty list and nothing
    // else.
    if (Count() == 0)
        return nullptr;
    return &GetItem(index < 0 || index >= Count() ? 0 : index);
}

int TFileProfileCollection::IndexOfFile(const std::string& fileName) const
{
    // The extension includes its dot, so the entries in Extensions need theirs to match.
    const std::string ext = LowerCaseAscii(ExtractFileExt(fileName));
    if (ext.empty())
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (ContainsText(GetItem(i).Profile().Extensions, ext))
            return i;
    return -1;
}

int TFileProfileCollection::IndexOfProfileName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (AnsiSameText(GetItem(i).Profile().Name, name))
            return i;
    // 0 is also the answer for an unknown name and for an empty list, so it does not prove a
    // match.
    return 0;
}

void TFileProfileCollection::CollectExtensions(std::vector<std::string>& target) const
{
    // Each addition is checked against target as it grows, so an extension shared by two profiles
    // is added once, in the spelling met first.
    for (int i = 0; i < Count(); ++i)
        for (const std::string& ext : GetItem(i).Profile().Extensions)
            if (!Trim(ext).empty() && !ContainsText(target, ext))
                target.push_back(ext);
}

void TFileProfileCollection::SortByName()
{
    // The casts rely on the list holding only TFileProfileCollectionItem objects. Indexes obtained
    // before the sort may point to other entries after it.
    Sort([](const TXMLCollectionItem& a, const TXMLCollectionItem& b) {
        return AnsiCompareText(static_cast<const TFileProfileCollectionItem&>(a).Profile().Name,
                               static_cast<const TFileProfileCollectionItem&>(b).Profile().Name);
    });
}

TFileProfileCollectionItem* TFileProfileCollection::FindByFilename(const std::string& fileName)
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i).Filename == fileName)
            return &GetItem(i);
    return nullptr;
}

void TFileProfileCollection::LoadEntry(TFileProfileCollectionItem& entry, const std::string& path,
                                       std::vector<std::string>& errors)
{
    // A blank file is turned into an exception so that it takes the same path as one that fails to
    // parse.
    try {
        if (IsBlankFile(path))
            throw EXMLDataError(Format("Cannot load \"%s\": the file is empty", path.c_str()));
        entry.Profile().LoadFromFile(path);
        // Cleared on success, so that loading a repaired file again removes an earlier mark.
        entry.Damaged = false;
    } catch (const Exception& e) {
        entry.Damaged = true;
        errors.push_back(e.what());
    }
}

void TFileProfileCollection::RaiseErrors(const std::vector<std::string>& errors)
{
    if (errors.empty())
        return;
    std::string text;
    for (const std::string& e : errors)
        text += (text.empty() ? "" : "\n") + e;
    throw EXMLDataError(text);
}

void TFileProfileCollection::LoadFromIndex(const std::string& indexFile, const std::string& profileFolder)
{
    LoadFromFile(indexFile);
    std::vector<std::string> errors;
    // Running backwards lets Delete(i) shift only entries already handled; going forwards would
    // skip the one after each deletion.
    for (int i = Count() - 1; i >= 0; --i) {
        const std::string path = profileFolder + GetItem(i).Filename;
        if (FileExists(path))
            LoadEntry(GetItem(i), path, errors);
        else
            Delete(i);
    }
    RaiseErrors(errors);
}

void TFileProfileCollection::LoadProfiles(const std::string& profileFolder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(profileFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Kept apart from ec, which controls the loop: one file whose type cannot be read must not
        // end the scan.
        std::error_code typeError;
        if (IsProfileFileName(name) && it->is_regular_file(typeError))
            names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the order of new entries and of messages
    // repeatable.
    std::sort(names.begin(), names.end());
    std::vector<std::string> errors;
    for (const std::string& name : names) {
        TFileProfileCollectionItem* entry = FindByFilename(name);
        if (!entry) {
            entry = &Add();
            entry->Filename = name;
            entry->Active = true;
        }
        LoadEntry(*entry, profileFolder + name, errors);
    }
    RaiseErrors(errors);
}

bool TFileProfileCollection::KeepDamagedIndex(const std::string& indexFile)
{
    if (!LoadFailed())
        return false;
    // The slash stays in the folder: "conf/fileprofs.xml" gives "conf/", and a bare name gives
    // ".".
    const size_t slash = indexFile.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : indexFile.substr(0, slash + 1);
    // The damaged file is moved aside before anything is written under its name. If that fails,
    // the failed state stands and the call can be repeated.
    if (!IsDirectoryWritable(folder) || std::rename(indexFile.c_str(), (indexFile + ".damaged").c_str()) != 0)
        return false;
    ForgetFailedLoad();
    return SaveToFile(indexFile);
}

void TFileProfileCollection::LoadAtStartup(const std::string& indexFile, const std::string& profileFolder)
{
    std::vector<std::string> errors;
    // Turns an exception into a message, so that the steps after a failed one still run.
    const auto collect = [&](const auto& load) {
        try {
            load();
        } catch (const Exception& e) {
            errors.push_back(e.what());
        }
    };
    if (FileExists(indexFile)) {
        collect([&] { LoadFromIndex(indexFile, profileFolder); });
        // LoadFromIndex also raises for damaged profiles, so the exception alone does not show
        // that the index is bad; LoadFailed and the blank test decide whether the folder is
        // scanned.
        const bool blank = !LoadFailed() && Count() == 0 && IsBlankFile(indexFile);
        if (blank)
            errors.push_back(Format("Cannot load \"%s\": the file is empty", indexFile.c_str()));
        // The index did not read: the profiles still come from the folder, the index file stays untouched
        // (an empty one is written anew at exit: it held nothing to lose).
        if (LoadFailed() || blank)
            collect([&] { LoadProfiles(profileFolder); });
    } else {
        collect([&] { LoadProfiles(profileFolder); });
        // Runs even when the scan reported damaged profiles, since collect has already caught that
        // exception.
        collect([&] { SaveToFile(indexFile); });
    }
    // Must precede RaiseErrors, which may throw and would leave the list unsorted.
    SortByName();
    RaiseErrors(errors);
}
