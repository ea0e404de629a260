// The bridge to the outside CSS editor: the operations the program calls with whole texts, the rule that
// decides whether the editor is available, and the null bridge of a machine that has no such editor.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

// What the outside editor's hook library offers. Texts go in and come back whole; an implementation that
// copies them into fixed buffers answers false for a text that does not fit (TopStyleBufferCall).
class TTopStyleBridge {
public:
    virtual ~TTopStyleBridge() = default;
    // Loads once: false after a failed load until TopStyleUnload.
    virtual bool TopStyleLoad() = 0;
    // Frees the library and forgets the failure and the application name.
    virtual void TopStyleUnload() = 0;
    virtual bool IsTSLiteInstalled() = 0;
    // False when the version cannot be read.
    virtual bool GetTSLiteVersion(std::string& version) = 0;
    // Remembered by the availability test for the edits.
    virtual void SetApplicationName(const std::string& name) = 0;
    // True when the user changed and accepted the text; text is then the new one, else unchanged. owner is
    // the window the editor's dialog belongs to.
    virtual bool TopStyleEditAttribute(std::string& text, void* owner) = 0;
    virtual bool TopStyleEditBlock(std::string& text, void* owner) = 0;
    // Opens a style sheet in the outside editor (nothing when the library is not loaded).
    virtual void TopStyleEditSheet(const std::string& fileName) = 0;
};

// The availability test: the library loads, the Lite edition is installed and its version is readable, not
// empty, not "1.5.0.0" and not one of "1.0...". Then the application name is remembered.
bool TopStyleAvailable(TTopStyleBridge& bridge, const std::string& applicationName);

// Linux has no such editor: nothing is looked up or loaded, the load fails once and for all, the edits
// answer false and leave the text, the sheet call does nothing.
class TNullTopStyleBridge final : public TTopStyleBridge {
public:
    bool TopStyleLoad() override;
    void TopStyleUnload() override;
    bool IsTSLiteInstalled() override { return false; }
    bool GetTSLiteVersion(std::string& version) override;
    void SetApplicationName(const std::string& name) override { applicationName_ = name; }
    bool TopStyleEditAttribute(std::string&, void*) override { return false; }
    bool TopStyleEditBlock(std::string&, void*) override { return false; }
    void TopStyleEditSheet(const std::string&) override {}
    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
    std::string applicationName_;
};

// The buffers the hook library's edit exports take, in characters with the final NUL.
inline constexpr size_t kTopStyleAttributeBuffer = 2048;
inline constexpr size_t kTopStyleBlockBuffer = 65536;

// An edit export called the way the library wants it: the text copied into a buffer of capacity characters
// with its NUL, the size passed by address. A text that does not fit is not handed over (false: a cut
// text would come back cut); a nonzero answer gives the buffer's text, up to its first NUL, back in text.
using TTopStyleBufferExport = std::function<int(char* buffer, int* size)>;
bool TopStyleBufferCall(std::string& text, size_t capacity, const TTopStyleBufferExport& call);
