// The tag help panel: a caption naming the tag at the caret and the help page made for it, which the
// owner shows in its help pane.
#pragma once
#include "assist/taginsp/html_helper_collection.h"
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;

class THTMLHelper : public QWidget {
    Q_OBJECT
public:
    explicit THTMLHelper(QWidget* parent = nullptr);

    const std::string& HelperFile() const { return model_.HelperFile(); }
    // A different path is loaded when the file exists; a damaged file is reported and leaves no entries.
    void SetHelperFile(const std::string& path);
    void ReloadHelperFile();
    const std::string& HTMLTemplate() const { return model_.HTMLTemplate(); }
    void SetHTMLTemplate(const std::string& path) { model_.SetHTMLTemplate(path); }
    const std::string& HTMLTag() const { return model_.HTMLTag(); }
    void SetHTMLTag(const std::string& tagText);
    const std::string& UnknownTag() const { return model_.UnknownTag; }
    void SetUnknownTag(const std::string& caption) { model_.UnknownTag = caption; }
    // "[ExePath]" of the pages; the program's data folder as a file URL unless set.
    void SetExePath(const std::string& url) { model_.ExePath = url; }

    const std::vector<std::string>& Page() const { return model_.Page(); }
    QLabel& CaptionPanel() { return *caption_; }
    std::function<void(THTMLHelper&)> OnChange;

private:
    void Changed();

    THTMLHelpModel model_;
    QLabel* caption_;
};
