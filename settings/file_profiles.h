// File profiles: how the program treats one kind of file ("fp_*.xml"), and the list of known profiles
// with their index "fileprofs.xml".
#pragma once
#include "xml_collection.h"
#include <cstdint>
#include <string>
#include <vector>

class TSourceMarkerCollectionItem : public TXMLCollectionItem {
public:
    explicit TSourceMarkerCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::string Pattern;    // a regular expression of the code browser
    int8_t TitleMatch = 0;  // the sub-match that gives the title
    std::string TypeText;   // the marker's kind as shown
};

class TSourceMarkerCollection : public TXMLCollectionOf<TSourceMarkerCollection, TSourceMarkerCollectionItem> {
public:
    const char* ClassName() const override { return "TSourceMarkerCollection"; }
};

class TFileProfile : public TXMLObject {
public:
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::vector<std::string> Extensions; // with the leading ".", lower case
    std::string IconFile;
    std::string Name;
    std::string SaveMask;
    TSourceMarkerCollection SourceMarkers;
    std::string SyntaxProfile; // the Name of a scheme list entry
    bool TagCompletion = false;
    bool TagInspector = false;
};

class TFileProfileCollectionItem : public TXMLCollectionItem {
public:
    explicit TFileProfileCollectionItem(TXMLCollection& collection) : TXMLCollectionItem(collection) {}
    static const TXMLClassInfo& StaticClassInfo();
    const TXMLClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    bool Active = false;
    std::string Filename; // in the profile folder
    void SetActive(bool on) { Active = on; }

    TFileProfile& Profile() { return profile_; }
    const TFileProfile& Profile() const { return profile_; }
    // Image-list indexes of the profile's icon; 0 until the icons are extracted.
    int LargeIcon = 0;
    int SmallIcon = 0;
    // The profile file failed to load; the profile kept what it had (a new entry: nothing).
    bool Damaged = false;

private:
    TFileProfile profile_;
};

class TFileProfileCollection : public TXMLCollectionOf<TFileProfileCollection, TFileProfileCollectionItem> {
public:
    const char* ClassName() const override { return "TFileProfileCollection"; }

    // The entry at index; an index out of range gives entry 0; none when the list is empty.
    TFileProfileCollectionItem* ProfileItem(int index);
    // The first entry whose profile lists the file's extension (ignoring case), or -1; a name without
    // an extension finds none.
    int IndexOfFile(const std::string& fileName) const;
    // The first entry whose profile Name equals name ignoring case, or 0.
    int IndexOfProfileName(const std::string& name) const;
    // Adds every extension of every profile that is not blank and not in target yet (ignoring case).
    void CollectExtensions(std::vector<std::string>& target) const;
    void SortByName();
    // The entry whose Filename equals fileName exactly, or none.
    TFileProfileCollectionItem* FindByFilename(const std::string& fileName);

    // Loads the index, then each profile it names from the folder (last to first), dropping entries whose
    // file is gone. A damaged index raises and leaves the list as it was; a damaged profile file is
    // marked on its entry and the others load, then one EXMLDataError names every damaged file.
    void LoadFromIndex(const std::string& indexFile, const std::string& profileFolder);
    // The scan: every "fp_*.xml" of the folder loads into its entry, new files as new active entries;
    // damaged files as for LoadFromIndex.
    void LoadProfiles(const std::string& profileFolder);
    // The start-up: LoadFromIndex when the index exists, else the scan and the index saved at once; a
    // damaged (or empty) index gives the scan without the save. Then SortByName. Damage is raised at the end.
    void LoadAtStartup(const std::string& indexFile, const std::string& profileFolder);
    // Once a damaged index was reported: the damaged file is kept as "NAME.damaged" and the index written
    // anew from the profiles loaded, so that the next start finds it whole. False, changing nothing, when
    // the index had not failed to load or its folder may not be written; EFCreateError when the write fails.
    bool KeepDamagedIndex(const std::string& indexFile);

private:
    // Loads one entry's profile; the error text of a damaged file is added to errors.
    static void LoadEntry(TFileProfileCollectionItem& entry, const std::string& path, std::vector<std::string>& errors);
    static void RaiseErrors(const std::vector<std::string>& errors);
};
