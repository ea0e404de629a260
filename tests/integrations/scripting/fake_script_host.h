// A main window for the script objects made of plain values: a text over a string, recorded calls.
#pragma once
#include "integrations/scripting/script_host.h"
#include "platform/codepage.h"
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace scripttest {

// Offsets and lengths here count bytes of Text, not characters; UnitsBefore and OffsetOfUnits
// convert to and from UTF-16 units. Start and Length are the selection. Tests write the fields
// directly, and then they must keep the selection inside Text themselves.
class TFakeDocument : public TScriptTextDocument {
public:
    std::string Name, Text, Profile = "HTML";
    int64_t Start = 0, Length = 0;
    int32_t GotoLineNo = 0, GotoColumn = 0;
    bool Modified = false;
    std::vector<std::string> Profiles{"HTML", "PHP", "CSS"};

    std::string FileName() override { return Name; }
    int64_t TextLength() override { return int64_t(Text.size()); }
    std::string GetText(int64_t start, int64_t count) override
    {
        // substr throws when the start lies past the end, hence the clamp. A negative count reads
        // as 0, and substr itself cuts a count that runs too far.
        start = std::clamp<int64_t>(start, 0, TextLength());
        return Text.substr(size_t(start), size_t(std::max<int64_t>(0, count)));
    }
    std::string GetDocumentText() override { return Text; }
    // Counts line feeds plus one, so an empty text has 1 line and "ab\ncd" has 2.
    int64_t LineCount() override { return int64_t(std::count(Text.begin(), Text.end(), '\n')) + 1; }
    int64_t LineStart(int64_t line) override
    {
        size_t at = 0;
        for (int64_t i = 0; i < line; ++i) {
            at = Text.find('\n', at);
            if (at == std::string::npos)
                return TextLength();
            ++at;
        }
        return int64_t(at);
    }
    int64_t LineAt(int64_t offset) override
    {
        return int64_t(std::count(Text.begin(), Text.begin() + std::clamp<int64_t>(offset, 0, TextLength()), '\n'));
    }
    int64_t UnitsBefore(int64_t offset) override
    {
        return Utf16Units(std::string_view(Text).substr(0, size_t(std::clamp<int64_t>(offset, 0, TextLength()))));
    }
    int64_t OffsetOfUnits(int64_t units) override
    {
        return int64_t(Utf8BytesForUtf16Units(Text, std::max<int64_t>(units, 0)));
    }
    int64_t SelStart() override { return Start; }
    int64_t SelLength() override { return Length; }
    void SetSelection(int64_t start, int64_t length) override
    {
        // Start is set first because the room left for Length depends on it. In a text of 5 bytes,
        // a start of 4 and a length of 10 become 4 and 1.
        Start = std::clamp<int64_t>(start, 0, TextLength());
        Length = std::clamp<int64_t>(length, 0, TextLength() - Start);
    }
    void ReplaceSelection(const std::string& text) override
    {
        std::string clean = text;
        // Carriage returns are dropped, so a replaced part ends its lines with bare line feeds.
        // SetDocumentText keeps them.
        clean.erase(std::remove(clean.begin(), clean.end(), '\r'), clean.end());
        Text.replace(size_t(Start), size_t(Length), clean);
        // Start stays, so the inserted text is selected afterwards. Length takes the size after
        // the carriage returns are gone, or it could reach past the end.
        Length = int64_t(clean.size());
        Modified = true;
    }
    void SetDocumentText(const std::string& text) override
    {
        // Writing back an equal text does not count as a change, whereas ReplaceSelection sets
        // Modified each time.
        if (text != Text) {
            Text = text;
            Modified = true;
        }
    }
    void GotoLine(int32_t line, int32_t column) override
    {
        GotoLineNo = line;
        GotoColumn = column;
        Start = LineStart(line - 1) + column - 1;
        Length = 0;
    }
    std::string ProfileName() override { return Profile; }
    void SetProfileName(const std::string& name) override
    {
        // The first profile is the answer for an unknown name. A match without regard to case then
        // replaces it with the list's own spelling, so "php" becomes "PHP".
        Profile = Profiles[0];
        for (const std::string& p : Profiles)
            if (p.size() == name.size() && std::equal(p.begin(), p.end(), name.begin(), [](char a, char b) {
                    // tolower is undefined for a negative value other than EOF, which a plain char
                    // above 127 may be; hence the casts.
                    return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
                }))
                Profile = p;
    }
};

// Keeps the arguments of the last Search for the tests to compare, and answers with the preset
// Answer.
class TFakeSearch : public TScriptSearch {
public:
    // Indexed by the value of TScriptSearchOption, which therefore has to stay below 9.
    bool Options[9] = {};
    std::string LastText, LastFolder;
    int32_t LastScope = -2;
    bool Answer = true;
    int Calls = 0;
    // Runs until stop says so when set: a search that never ends by itself.
    bool RunUntilStopped = false;
    // Holds what stop said as the last Search ended.
    bool WasStopped = false;

    bool Option(TScriptSearchOption o) override { return Options[int(o)]; }
    void SetOption(TScriptSearchOption o, bool on) override { Options[int(o)] = on; }
    bool Search(const std::string& text, int32_t scope, const std::string& folder,
                const std::function<bool()>& stop) override
    {
        ++Calls;
        LastText = text;
        LastScope = scope;
        LastFolder = folder;
        while (RunUntilStopped && !stop()) {
        }
        // stop is asked here even when the loop above did not run, so it must hold a callable: an
        // empty std::function throws when called.
        WasStopped = stop();
        return Answer;
    }
    // Counts the call and is true because the counter is then at least 1.
    bool Next() override { return ++Calls > 0; }
    bool Previous() override { return false; }
};

// Owns the document and the search box and hands out pointers to them, so it must outlive whatever
// keeps those pointers. Tests change its fields between runs to set the scene and read the
// recorded calls afterwards.
class TFakeHost : public TScriptHost {
public:
    TFakeDocument Doc;
    bool HasText = true, HasImage = false;
    TFakeSearch SearchBox;
    // The second name contains quotation marks so that lists built from it show how they are
    // escaped. FileModified runs parallel to Files and needs an entry for each name.
    std::vector<std::string> Files{"/w/a.html", "/w/say \"hi\".php"};
    std::vector<bool> FileModified{false, true};
    // Indexed by TScriptWindowValue; the width is entry 0.
    int32_t Values[5] = {640, 480, 10, 20, 0};
    int32_t MaxRun = 60;
    std::vector<std::string> Opened, Saved;
    std::vector<std::string> Created;
    int NextCalls = 0, PrevCalls = 0;

    std::string ExeName() override { return "/opt/bm/brindlemark"; }
    // When set, EditorName throws, which lets a test see how a C++ exception reaches the script.
    bool FailTitle = false;
    std::string EditorName() override
    {
        if (FailTitle)
            throw std::runtime_error("The title is not there");
        return "Brindlemark 4";
    }
    std::string LanguageID() override { return "de"; }
    std::string HTMLDoc() override { return "/doc/html.chm"; }
    std::string PHPDoc() override { return "/doc/php.chm"; }
    std::string UserName() override { return "ada"; }
    std::string CurrentDirectory() override { return "/w/"; }
    std::string FilesHistory() override { return "\"/w/old.html\",/w/b.css"; }
    std::vector<std::string> DocumentFileNames(bool modifiedOnly) override
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < Files.size(); ++i)
            if (!modifiedOnly || FileModified[i])
                names.push_back(Files[i]);
        return names;
    }
    // One more than the named files, so the count can be told apart from the length of the list:
    // two names give 3.
    int32_t DocumentCount() override { return int32_t(Files.size()) + 1; }
    std::vector<std::pair<std::string, std::string>> Browsers() override
    {
        return {{"/usr/bin/firefox", "Fire \"fox\""}, {"/usr/bin/lynx", "Lynx"}};
    }
    std::vector<std::string> FileProfileNames() override { return Doc.Profiles; }
    // Larger than a signed 32-bit number can hold (2147483647), so a handle squeezed through one
    // would come out changed.
    uint64_t Handle() override { return 4000000001u; }
    int32_t WindowValue(TScriptWindowValue w) override { return Values[int(w)]; }
    void SetWindowValue(TScriptWindowValue w, int32_t v) override { Values[int(w)] = v; }
    int32_t ScreenWidth() override { return 1920; }
    int32_t ScreenHeight() override { return 1080; }
    bool OpenDocument(const std::string& name) override
    {
        Opened.push_back(name);
        // The name is recorded in either case; one containing "missing" plays the file that cannot
        // be opened.
        return name.find("missing") == std::string::npos;
    }
    bool CreateDocument(const std::optional<std::string>& ext) override
    {
        // The marker keeps a call without an extension apart from one with an empty extension.
        Created.push_back(ext.value_or("<none>"));
        return true;
    }
    int32_t MaxRunTime() override { return MaxRun; }
    bool HasActiveDocument() override { return HasText || HasImage; }
    // A text document goes before an image when both flags are set; with neither the name is
    // empty.
    std::string ActiveFileName() override { return HasText ? Doc.Name : HasImage ? "/w/pic.png" : ""; }
    bool ActiveIsImage() override { return HasImage; }
    // A null pointer means that no text document is active.
    TScriptTextDocument* ActiveText() override { return HasText ? &Doc : nullptr; }
    bool SaveActive() override
    {
        Saved.push_back("active");
        return HasText;
    }
    bool SaveNamed(const std::string& name) override
    {
        Saved.push_back(name);
        // Succeeds for exactly this spelling, so a script that saves a roundabout path to the same
        // file gets true only if the path was tidied before it came here.
        return name == "/w/a.html";
    }
    bool SaveActiveAs(const std::string& name) override
    {
        Saved.push_back("as " + name);
        return HasText;
    }
    bool SaveNamedAs(const std::string& name, const std::string& newName, bool overwrite) override
    {
        Saved.push_back(name + " as " + newName + (overwrite ? " over" : ""));
        return true;
    }
    void ActivateNext(bool forward) override { ++(forward ? NextCalls : PrevCalls); }
    TScriptSearch* Search() override { return &SearchBox; }
};

} // namespace scripttest
