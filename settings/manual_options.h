// The user's settings in "manconf.ini", edited in the options dialog.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TManualOptions {
public:
    // programDir ends in "/".
    explicit TManualOptions(const std::string& programDir);
    // lastPHPVersion: the number of the last entry of the PHP version list, none when that list is empty
    // (then [PHP] Version is not read and stays as it is).
    void Load(const std::string& fileName, std::optional<int32_t> lastPHPVersion = std::nullopt);
    // Writes every key into the file, keeping the sections of others. EFCreateError when it cannot be written.
    void Save(const std::string& fileName) const;
    // Modules stay sorted (ASCII case ignored) without duplicates.
    void SetModules(std::vector<std::string> modules);

    static constexpr int32_t kDefaultEditorOptions = 3362801;

    bool LogMode = false;                   // [PhraseTranslator]
    std::string Language;
    std::string Path;                       // [Plugins]
    std::vector<std::string> Toolbar;       // [Plugins], written quoted
    int32_t Options = kDefaultEditorOptions; // [Editor]
    int32_t IndentStep = 2, TabStop = 2, WrapColumn = 0, RightMargin = 80;
    uint8_t FontCharset = 0, FontSize = 10;
    std::string FontName = "Courier New";
    bool WordWrap = true, ShowControlChars = false, ReplaceEntities = true, EntitesToXML = false;
    bool XMLCompleteTags = true;
    int32_t XMLCompleteTagsMode = 0;        // 0 gentle .. 2 aggressive
    bool XMLAllowSingles = true;
    std::vector<std::string> XMLSingleTags; // written quoted
    bool XMLTag_img = true, XMLTag_area = true;
    bool UsePreviewIE = false, UsePreviewMozilla = false, TempFilePreview = true, GroupedUndo = true;
    bool UnixLineBreaks = true; // Linux text files end their lines with LF
    std::string DefaultProfile = "HTML", UnknownProfile = "Plain text";
    bool HTMLTagInspector = true, CheckChanges = true;
    int32_t ChangeDiffSec = 5;
    bool ReOpenFiles = false, ShowFocusLine = false;
    int32_t SearchNextMode = 0;
    bool MaximizeFirstDoc = true;           // [Window]
    int32_t Size_X = 800, Size_Y = 600;
    std::string HTMLDoc, PHPDoc;            // [Help]
    int32_t Size = 60;                      // [Thumbs]
    int32_t Version = 0;                    // [PHP]
    std::vector<std::string> Modules;
    std::vector<std::string> Helps;         // address templates, "%f" for the function name
    std::string Executable;                 // [CVS]
    bool Integration = false, DetailedProtocol = false;
    std::string ToolbarTheme = "Default";   // [Layout]
    int32_t MaxRunTime = 60;                // [Scripts] seconds a user script may run; 0 no limit
    bool MultiLineTaskbar = false;
    bool ShowExeptions = false;             // [Debug]
    bool Show = false;                      // [Debugger]
    int32_t Port = 17869;
    std::string Addr = "127.0.0.1";         // listening address; blank means loopback
    std::vector<std::string> AllowedPeers;  // interpreters taken beside loopback
    int32_t MaxConnections = 16;            // more are refused
    int32_t IdleTimeout = 30;               // seconds a connection that owes a line may stay silent; 0 never
    bool Border = true, Alt = true;         // [ImageTags]
    int32_t AltValue = 0;
    bool LoadImagesFallback = true;

    static const std::vector<std::string>& DefaultXMLSingleTags();
    static const std::vector<std::string>& DefaultHelps();

private:
    std::string programDir_;
};
