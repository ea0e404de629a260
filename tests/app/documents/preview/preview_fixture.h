// The previews' test bench: the text window's bench with the preview page installed over browsers that
// the test makes, a directory-to-URL map and a folder for the temporary files.
#pragma once
#include "app/documents/preview/browser_preview_page.h"
#include "assist/dir2url/dir2url_collection.h"
#include "tests/app/documents/text_window.h"
#include <QLabel>
#include <filesystem>

namespace previewtest {

// Records what it is told and reports what the test makes it report.
class TFakeBrowser : public TBrowserView {
public:
    explicit TFakeBrowser(QWidget* parent) : label_(parent) {}
    QWidget* Widget() override { return &label_; }
    // Both lists grow by one entry per call, so Navigated[i] and Reaches[i] describe the same
    // navigation.
    void Navigate(const std::string& target, const TLocalReach& reach) override
    {
        Navigated.push_back(target);
        Reaches.push_back(reach);
    }
    void GoBack() override { Calls.push_back("back"); }
    void GoForward() override { Calls.push_back("forward"); }
    void Refresh() override { Calls.push_back("refresh"); }
    void Stop() override { Calls.push_back("stop"); }
    bool Busy() const override { return IsBusy; }
    std::vector<std::string> Navigated, Calls;
    std::vector<TLocalReach> Reaches;
    bool IsBusy = false;

private:
    QLabel label_;
};

struct PreviewPageTest : texttest::TextWindowTest {
    TDir2URLCollection map;
    // Borrowed pointers, null until a browser is made for the slot; the slot is used as an index
    // unchecked, so it must be 0 to 2.
    TFakeBrowser* browsers[3] = {};
    TPreviewPageFactory previous;
    std::string tempDir;

    void SetUp() override
    {
        TextWindowTest::SetUp();
        // A folder apart from the test's documents keeps them out of what TempFiles() lists.
        tempDir = dir.file("tmp");
        std::filesystem::create_directory(tempDir);
        options.UsePreviewIE = true;
        options.UsePreviewMozilla = true;
        TPreviewServices services;
        services.Map = &map;
        services.TempDir = tempDir;
        // The raw pointer is noted before ownership moves to the caller, so it is good only while
        // the caller keeps the browser.
        services.MakeBrowser = [this](int slot, QWidget* parent) {
            auto made = std::make_unique<TFakeBrowser>(parent);
            browsers[slot] = made.get();
            return made;
        };
        // Read before the install below; afterwards TearDown would put back the bench's own
        // factory, whose browser maker points into this fixture.
        previous = SetPreviewPageFactory(nullptr);
        InstallBrowserPreviews(services);
    }
    void TearDown() override { SetPreviewPageFactory(previous); }

    // Needs a window whose preview page exists and is a TBrowserPreviewPage: the cast is unchecked
    // and the page is dereferenced at once.
    static TBrowserPreviewPage& Page(THTMLChildForm& window)
    {
        return *static_cast<TBrowserPreviewPage*>(window.PreviewPage());
    }
    void MapFolder(const std::string& folder, const std::string& url)
    {
        TDir2URLCollectionItem& item = map.Add();
        item.Directory = folder;
        item.URL = url;
    }
    // Gives full paths in the iterator's order, which is unspecified, so a test with several files
    // cannot rely on positions.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tempDir))
            names.push_back(entry.path().string());
        return names;
    }
};

} // namespace previewtest
