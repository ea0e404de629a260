// The main window as the compare window and the CVS command runner see it: its text documents, the active
// one, its open routine and open dialog, and the file profiles.
#pragma once
#include "integrations/compare/ui/compare_host.h"
#include "integrations/cvs/ui/cvs_runner_host.h"
#include <QObject>
#include <memory>
#include <optional>
#include <string>

class TCVSProgressForm;
class THTMLChildForm;
class QMainWindow;
class TDocumentCommands;
class TMainActions;
struct TCompareRequest;
struct TDocumentWorkspace;

class TMainCompareHost : public QObject, public TCompareHost, public TCVSRunnerHost {
    Q_OBJECT
public:
    // A child of the window, which outlives nothing it made.
    TMainCompareHost(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions,
                     TDocumentCommands& commands);

    // The modal compare window on a request of a text window; the right pane's text after OK.
    std::optional<std::string> ShowCompare(const TCompareRequest& request);
    // A runner for one CVS command, with the window's options and commit history; the CVS tab frees it.
    std::unique_ptr<TCVSProgressForm> CreateCVSRunner();

    std::vector<TCompareDocument> TextDocuments() override;
    std::optional<TCompareDocument> ActiveTextDocument() override;
    std::optional<std::string> ChooseFile() override;

    void OpenFile(const std::string& fileName) override;
    bool BringTextDocumentToFront(const std::string& fileName) override;
    bool CompareWithText(const std::string& fileName, const std::string& caption, const std::string& text) override;
    bool ProfileKnowsFile(const std::string& fileName) override;
    // The text document window of the file (the same absolute path), or none.
    THTMLChildForm* TextDocumentOf(const std::string& fileName);

private:
    QMainWindow& window_;
    TDocumentWorkspace& workspace_;
    TMainActions& actions_;
    TDocumentCommands& commands_;
};
