// The PHP function assistant: the "PHP-functions" tab (a name filter over the PHP function list, whose
// rows tell whether each function suits the chosen PHP version and modules) and the "Helper" pane with
// the selected function's page; the name goes into the document, onto the clipboard or to the manuals.
#pragma once
#include "assist/phpfunc/php_func_page.h"
#include <QObject>
#include <string>

class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMainWindow;
class QMenu;
class QTextBrowser;
class QToolButton;
class QAction;
class QKeyEvent;
class TMainActions;
class TManualOptions;
class TPHPFuncCollection;
class TPHPFuncCollectionItem;
class TPHPVersionCollection;

// The pictures of the rows, numbered as in the main window's image list.
enum TPHPFuncIcon { piUsable = 86, piAliasUsable = 87, piUnusable = 88, piAliasUnusable = 89 };

// An alias counts as usable when its own versions hold the chosen one and it names a listed function.
int PHPFunctionIcon(const TPHPFuncCollectionItem* item, TPHPFuncCollection& functions, int32_t version,
                    const std::vector<std::string>& modules);

class TPHPAssistant : public QObject {
    Q_OBJECT
public:
    // The tab and the pane are made in dock widgets of window; everything outlives the assistant.
    TPHPAssistant(QMainWindow& window, TMainActions& actions, TManualOptions& options, TPHPFuncCollection& functions,
                  const TPHPVersionCollection& versions, const std::string& moduleFolder);
    ~TPHPAssistant() override;

    QDockWidget* DockPHPFunc;
    QWidget* TabAssist_PHPFunc;
    QLabel* Label_phpversion;
    QLineEdit* edit_phpfunc;
    QListWidget* List_PHPFuncs;
    QLabel* Label_PHPInfo;
    QLabel* Label_aliasfor;
    QToolButton* btn_phpfunc_insert;
    QToolButton* btn_phpfunc_copy;
    QToolButton* btn_phpfunc_paste;
    QToolButton* btn_phphelps;
    QMenu* menu_phphelps;
    QAction* btn_showphphelper;
    QDockWidget* DockHelper;
    QTextBrowser* htmlLite_helper;

    TPHPFunctionPages Pages;

    // Sorts the list, shows the chosen version and makes the rows again; run after loading and after the
    // options changed.
    void ShowPHPVersion();
    bool ShowPHPFunctionByName(const std::string& name);
    // The function whose page is shown (the debugger's breakpoint on a function takes it).
    const std::string& ShownFunction() const { return Pages.ShownName(); }

    void edit_phpfuncChange();
    void List_PHPFuncsClick();
    void InsertSelected();
    void CopySelected();
    void PasteIntoEdit();
    void InfosPopup();
    void ShowPHPHelper();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTab();
    void BuildHelper();
    const TPHPFuncCollectionItem* SelectedFunction() const;
    std::string SelectedName() const;
    void MoveSelection(int row);
    // The row's picture from its function, the chosen version and the modules.
    void SetRowIcon(QListWidgetItem& row);
    bool EditKey(QKeyEvent& key);
    bool ListKey(QKeyEvent& key);

    QMainWindow& window_;
    TMainActions& actions_;
    TManualOptions& options_;
    TPHPFuncCollection& functions_;
    const TPHPVersionCollection& versions_;
};
