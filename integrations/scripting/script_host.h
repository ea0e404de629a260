// What the script objects need of the main window, its documents and its search: the main window
// implements these; texts are the program's bytes, offsets byte offsets of the LF text.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A text document window: every line break one LF.
class TScriptTextDocument {
public:
    virtual ~TScriptTextDocument() = default;
    virtual std::string FileName() = 0;
    virtual int64_t TextLength() = 0;
    virtual std::string GetText(int64_t start, int64_t count) = 0;
    virtual std::string GetDocumentText() = 0;
    virtual int64_t LineCount() = 0;
    // 0-based lines.
    virtual int64_t LineStart(int64_t line) = 0;
    virtual int64_t LineAt(int64_t offset) = 0;
    // Offsets and the UTF-16 positions a script counts (a byte of no UTF-8 sequence one unit): the units
    // before an offset, and the offset before which the text holds units units (a character the count ends
    // inside taken whole; the text length past its end). Neither walks the text before the offset.
    virtual int64_t UnitsBefore(int64_t offset) = 0;
    virtual int64_t OffsetOfUnits(int64_t units) = 0;
    virtual int64_t SelStart() = 0;
    virtual int64_t SelLength() = 0;
    virtual void SetSelection(int64_t start, int64_t length) = 0;
    // Carriage returns removed, the inserted text selected, the document marked modified.
    virtual void ReplaceSelection(const std::string& text) = 0;
    // Only when it differs; marks the document modified.
    virtual void SetDocumentText(const std::string& text) = 0;
    // 1-based, columns as the editor counts them.
    virtual void GotoLine(int32_t line, int32_t column) = 0;
    virtual std::string ProfileName() = 0;
    // Letter case ignored; an unknown name the first profile; the editor is not re-highlighted.
    virtual void SetProfileName(const std::string& name) = 0;
};

enum class TScriptWindowValue { Width, Height, Top, Left, State };

enum class TScriptSearchOption {
    CaseSensitive,
    WholeWords,
    Regex,
    Ungreedy,
    SingleLine,
    MultiLine,
    IncludeSubdirs,
    FromCursor,
    InSelection
};

// The search dialog and the main window's result list.
class TScriptSearch {
public:
    virtual ~TScriptSearch() = default;
    virtual bool Option(TScriptSearchOption option) = 0;
    virtual void SetOption(TScriptSearchOption option, bool on) = 0;
    // The text (LF breaks, not blank) into its field, the scope's button checked and the search run to its
    // end, the results listed; stop is asked while it runs and cancels it. False when the scope could not
    // be used.
    virtual bool Search(const std::string& text, int32_t scope, const std::string& folder,
                        const std::function<bool()>& stop) = 0;
    virtual bool Next() = 0;
    virtual bool Previous() = 0;
};

class TScriptHost {
public:
    virtual ~TScriptHost() = default;
    // ---- application ----
    virtual std::string ExeName() = 0;
    virtual std::string EditorName() = 0;
    virtual std::string LanguageID() = 0;
    virtual std::string HTMLDoc() = 0;
    virtual std::string PHPDoc() = 0;
    virtual std::string UserName() = 0;
    virtual std::string CurrentDirectory() = 0;
    virtual std::string FilesHistory() = 0;
    // Every document window's file name (modified ones only when asked), windows without one skipped.
    virtual std::vector<std::string> DocumentFileNames(bool modifiedOnly) = 0;
    virtual int32_t DocumentCount() = 0;
    // The external programs: program file and caption.
    virtual std::vector<std::pair<std::string, std::string>> Browsers() = 0;
    virtual std::vector<std::string> FileProfileNames() = 0;
    virtual uint64_t Handle() = 0;
    virtual int32_t WindowValue(TScriptWindowValue which) = 0;
    virtual void SetWindowValue(TScriptWindowValue which, int32_t value) = 0;
    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;
    // The absolute name opened as the main window opens files; true when the active window then has it.
    virtual bool OpenDocument(const std::string& absoluteName) = 0;
    // A new text document, its profile chosen by the extension when one is given.
    virtual bool CreateDocument(const std::optional<std::string>& extension) = 0;
    // The seconds a script may run ([Scripts] MaxRunTime; 0 no limit).
    virtual int32_t MaxRunTime() = 0;

    // ---- documents ----
    virtual bool HasActiveDocument() = 0;
    virtual std::string ActiveFileName() = 0;
    virtual bool ActiveIsImage() = 0;
    // The active window when it is a text document, else nullptr.
    virtual TScriptTextDocument* ActiveText() = 0;
    // Saves: the active text document; the text window of that exact name when it is modified; the
    // active one or the modified one of that name under a new name.
    virtual bool SaveActive() = 0;
    virtual bool SaveNamed(const std::string& fileName) = 0;
    virtual bool SaveActiveAs(const std::string& newName) = 0;
    virtual bool SaveNamedAs(const std::string& fileName, const std::string& newName, bool overwrite) = 0;
    virtual void ActivateNext(bool forward) = 0;

    // ---- search ----
    virtual TScriptSearch* Search() = 0;

    // Before the script waits on a box: what its edits and moves left is shown, which the host may put off
    // until the run ends.
    virtual void ShowPending() {}
};
