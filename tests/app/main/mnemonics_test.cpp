// Every menu of the main window and every dialog, in each shipped language: each caption the keyboard reaches
// by Alt+letter has a mnemonic, and no two captions shown together share one.
#include "main_window.h"
#include "app/browser/progress_form.h"
#include "app/documents/html_child_form.h"
#include "app/documents/image_tools.h"
#include "app/documents/info_form.h"
#include "app/documents/small_dialogs.h"
#include "app/main/data_menus.h"
#include "app/main/debugger_connections.h"
#include "app/main/document_commands.h"
#include "app/main/main_actions.h"
#include "app/main/file_browser_dock.h"
#include "app/main/options_commands.h"
#include "app/main/search_commands.h"
#include "app/printing/preview_form.h"
#include "app/printing/preview_printer.h"
#include "assist/batch/widgets/lower_file_form.h"
#include "assist/codebrowser/widgets/code_browse_form.h"
#include "assist/search/widgets/search_replace_form.h"
#include "assist/search/widgets/sr_progress_form.h"
#include "assist/snippets/widgets/html_button_edit_form.h"
#include "assist/userlists/widgets/template_form.h"
#include "editor/control/quillopane.h"
#include "integrations/compare/ui/diff_form.h"
#include "integrations/cvs/ui/cvs_commit_form.h"
#include "integrations/cvs/ui/cvs_progress_form.h"
#include "integrations/plugins/widgets/plugin_hint_form.h"
#include "options/opt_editor_form.h"
#include "options/phpinfo_form.h"
#include "platform/gui/menu_mnemonics.h"
#include "settings/manual_options.h"
#include "settings/ui/language_select_form.h"
#include "settings/ui/phrase_translator.h"
#include "settings/ui/translated_dialogs.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidgetAction>
#include <functional>
#include <map>
#include <set>

using namespace mainwin;

namespace mnemonictest {

bool HasLetter(const QString& caption)
{
    return std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetter(); });
}

// What one walk found wrong, one line a fault.
struct TFindings {
    std::vector<std::string> Faults;
    int Captions = 0; // how many were looked at
    void Add(const QString& where, const QString& what) { Faults.push_back((where + ": " + what).toStdString()); }
};

// Captions shown together: each needs its own mnemonic.
class TScope {
public:
    TScope(QString where, TFindings& findings) : where_(std::move(where)), findings_(findings) {}
    void Take(const QString& caption, bool needed)
    {
        ++findings_.Captions;
        const QChar m = MnemonicOf(caption);
        if (m.isNull()) {
            if (needed)
                findings_.Add(where_, QStringLiteral("\"%1\" has no mnemonic").arg(caption));
            return;
        }
        const auto [at, fresh] = seen_.emplace(m, caption);
        if (!fresh)
            findings_.Add(where_, QStringLiteral("\"%1\" and \"%2\" share %3").arg(at->second, caption, m));
    }

private:
    QString where_;
    TFindings& findings_;
    std::map<QChar, QString> seen_;
};

// Qt's own menus: the menu bar's overflow and a document window's system menu.
bool QtsOwn(const QMenu& menu)
{
    if (qobject_cast<const QMdiSubWindow*>(menu.parent()))
        return true;
    for (const QObject* o = &menu; o; o = o->parent())
        if (o->objectName().startsWith(QLatin1String("qt_")))
            return true;
    return false;
}

void WalkMenu(const QString& where, QMenu& menu, TFindings& findings, std::set<const QMenu*>& done)
{
    if (QtsOwn(menu) || !done.insert(&menu).second)
        return;
    // Menus fill themselves as they open.
    emit menu.aboutToShow();
    TScope scope(where, findings);
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || !a->isVisible() || qobject_cast<QWidgetAction*>(a))
            continue;
        scope.Take(a->text(), true);
        if (QMenu* sub = a->menu())
            WalkMenu(where + " > " + QString(a->text()).remove('&'), *sub, findings, done);
    }
    emit menu.aboutToHide();
}

void WalkMenuBar(const QString& where, QMenuBar& bar, TFindings& findings, std::set<const QMenu*>& done)
{
    TScope scope(where, findings);
    for (QAction* a : bar.actions())
        if (a->isVisible() && a->menu()) {
            scope.Take(a->text(), true);
            WalkMenu(where + " > " + QString(a->text()).remove('&'), *a->menu(), findings, done);
        }
}

bool Shown(const QWidget* w, const QWidget* window) { return w->isVisibleTo(window) && w->window() == window; }

// The controls of a window as they stand: buttons, labels that name a field, group boxes, tabs. required:
// whether each needs a mnemonic (a dialog's) or only must not take one another has (the main window's panels,
// beside its menu bar).
void CheckControls(TScope& scope, const QString& where, QWidget& window, TFindings& findings,
                   const QStringList& enterOrEsc, bool required)
{
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        // Tool buttons stand in tool bars and beside fields, reached by the mouse or by Tab.
        if (!Shown(b, &window) || qobject_cast<QToolButton*>(b))
            continue;
        // Enter and Esc press OK, Cancel and Close, as in Qt's own dialogs; the arrows choose among the
        // radio buttons of a group box that has a mnemonic.
        const bool byEnterOrEsc = qobject_cast<QPushButton*>(b) && enterOrEsc.contains(b->text());
        auto* group = qobject_cast<QGroupBox*>(b->parentWidget());
        const bool byArrows = qobject_cast<QRadioButton*>(b) && group && !MnemonicOf(group->title()).isNull();
        // A button that cannot be pressed needs no key.
        scope.Take(b->text(), required && b->isEnabled() && HasLetter(b->text()) && !byEnterOrEsc && !byArrows);
    }
    for (QGroupBox* g : window.findChildren<QGroupBox*>())
        if (Shown(g, &window))
            scope.Take(g->title(), required && g->isCheckable());
    for (QLabel* l : window.findChildren<QLabel*>()) {
        if (!Shown(l, &window) || l->textFormat() == Qt::RichText)
            continue;
        if (l->buddy())
            scope.Take(l->text(), required);
        else if (!MnemonicOf(l->text()).isNull())
            findings.Add(where, QStringLiteral("label \"%1\" shows its \"&\": it has no field").arg(l->text()));
    }
    for (QFormLayout* form : window.findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            if (label && Shown(label, &window) && !label->buddy())
                findings.Add(where, QStringLiteral("label \"%1\" names no field").arg(label->text()));
        }
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>())
        if (Shown(tabs, &window))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    scope.Take(tabs->tabText(i), required);
}

void CheckDialog(const QString& where, QWidget& window, TFindings& findings, const QStringList& enterOrEsc)
{
    TScope scope(where, findings);
    CheckControls(scope, where, window, findings, enterOrEsc, true);
    if (auto* bar = window.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        std::set<const QMenu*> done;
        WalkMenuBar(where, *bar, findings, done);
    }
}

// Every page of every tab widget in turn, the tab widgets of a page within it.
void WalkPages(const QString& where, QWidget& window, TFindings& findings, const QStringList& enterOrEsc,
               std::set<QTabWidget*> walked)
{
    CheckDialog(where, window, findings, enterOrEsc);
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        if (!Shown(tabs, &window) || !walked.insert(tabs).second)
            continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            WalkPages(where + " / " + QString(tabs->tabText(i)).remove('&'), window, findings, enterOrEsc, walked);
        }
        tabs->setCurrentIndex(current);
    }
}

void WalkWindow(const QString& where, QWidget& window, TFindings& findings, const QStringList& enterOrEsc)
{
    if (!window.isVisible()) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << where.toStdString();
    }
    WalkPages(where, window, findings, enterOrEsc, {});
}

struct MnemonicsTest : MainWindowTest, ::testing::WithParamInterface<const char*> {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        bmtest::WriteFileBytes(Conf("manconf.ini"), std::string("[PhraseTranslator]\nLanguage=") + GetParam() + "\n");
        Start();
    }
    QString T(const char* english) { return QString::fromUtf8(form->PhraseTranslator->Translate(english)); }
    // Translated, and as the editor family shows them: it asks the dialog service, scripted here.
    QStringList EnterOrEsc() { return {T("OK"), T("Cancel"), T("Close"), "OK", "Cancel", "Close"}; }
};

TEST_P(MnemonicsTest, EveryCaptionTheKeyboardReachesHasItsOwnMnemonic)
{
    ASSERT_EQ(form->PhraseTranslator->Dictionary, program.file("lib/lang/" + std::string(GetParam())));
    TFindings findings;
    form->OpenFile(File("page.html", "<html><body>x</body></html>\n"));
    auto* text = qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow());
    ASSERT_NE(text, nullptr);

    // The menu bar and every menu of the window (tool-bar drop-downs and pop-ups too), and the text window's;
    // then the Edit menu again, as a picture's window fills it.
    std::set<const QMenu*> done;
    WalkMenuBar(QStringLiteral("menu bar"), *form->menuBar(), findings, done);
    for (QMenu* menu : form->findChildren<QMenu*>())
        WalkMenu(QStringLiteral("menu ") + menu->objectName() + " " + menu->title(), *menu, findings, done);
    form->OpenFile(File("picture.png", PngBytes()));
    ASSERT_EQ(Windows(), 2);
    done.erase(form->Actions->menu_edit);
    WalkMenu(QStringLiteral("menu bar > Edit (picture)"), *form->Actions->menu_edit, findings, done);
    for (QMenu* menu : form->findChildren<QMenu*>())
        WalkMenu(QStringLiteral("menu ") + menu->objectName() + " " + menu->title(), *menu, findings, done);
    form->MDIArea->setActiveSubWindow(text);

    // The main window's panels take no letter of the menu bar's.
    {
        TScope scope(QStringLiteral("main window"), findings);
        for (QAction* a : form->menuBar()->actions())
            if (a->isVisible() && a->menu())
                scope.Take(a->text(), true);
        CheckControls(scope, QStringLiteral("main window"), *form, findings, EnterOrEsc(), false);
    }

    // The dialogs, each made as the program makes it where a command may run it here.
    const QStringList enterOrEsc = EnterOrEsc();
    auto walk = [&](const QString& name, QWidget& dialog) { WalkWindow(name, dialog, findings, enterOrEsc); };
    form->DataMenus->RunDialog = [&](QDialog& dialog) {
        walk(dialog.objectName(), dialog);
        return int(QDialog::Rejected);
    };
    for (const char* item : {"menu_extras_htmlbuttons", "menu_extras_templates", "menu_extras_entities",
                             "menu_extras_htmlhelper", "menu_options_taginsp", "menu_option_programs",
                             "menu_editfavdirs", "menu_help_info"}) {
        QAction* a = form->findChild<QAction*>(QString::fromLatin1(item));
        EXPECT_NE(a, nullptr) << item;
        if (a)
            a->trigger();
    }
    form->OptionsCommands->ShowOptions([&](TOptEditorForm& dialog) {
        walk(QStringLiteral("options"), dialog);
        return 2;
    });
    struct TDialogCase {
        const char* Name;
        std::function<std::unique_ptr<QWidget>()> Make;
    };
    QWidget* owner = form.get();
    TManualOptions& options = *form->ManualOptions;
    TPhraseTranslator& phrases = *form->PhraseTranslator;
    TLowerFileHost& batch = *form->FileBrowser;
    const std::vector<std::string> noPeers;
    std::vector<std::string> history;
    QPrinter printer;
    TPreviewPrinter preview(&printer);
    const TMsgDlgButtons question = Btn(mbYes) | Btn(mbNo) | Btn(mbCancel) | Btn(mbShow);
    using std::make_unique;
    const TDialogCase cases[] = {
        {"go to line", [&] { return make_unique<TGoLineForm>(owner); }},
        {"fonts", [&] { return make_unique<TFontDlgForm>(owner); }},
        {"include date", [&] { return make_unique<TEsiDateForm>(owner); }},
        {"localhost", [&] { return make_unique<TEsiLHostForm>(owner); }},
        {"resize picture", [&] { return make_unique<TPicResizeForm>(owner); }},
        {"save picture", [&] { return make_unique<TSavePicForm>(owner); }},
        {"filter picture", [&] { return make_unique<TFilterPreviewForm>(owner); }},
        {"browser progress", [&] { return make_unique<TProgressForm>(owner); }},
        {"debugger peers", [&] { return make_unique<TDebuggerConnectionsForm>(options, noPeers, owner); }},
        {"print preview", [&] { return make_unique<TPreviewForm>(preview, owner); }},
        {"go to page", [&] { return make_unique<TGoPageForm>(owner); }},
        {"lower file names", [&] { return make_unique<TLowerFileForm>(batch, TLowerFileForm::bmLowercase, owner); }},
        {"refresh includes", [&] { return make_unique<TLowerFileForm>(batch, TLowerFileForm::bmRefreshIncludes, owner); }},
        {"code browser", [&] { return make_unique<TCodeBrowseForm>(owner); }},
        {"search progress", [&] { return make_unique<TSRProgressForm>(owner); }},
        {"tag editor", [&] { return make_unique<THTMLButtonEditForm>(owner); }},
        {"templates", [&] { return make_unique<TTemplateForm>(owner); }},
        {"compare", [&] { return make_unique<TDiffForm>(nullptr, nullptr, owner); }},
        {"commit", [&] { return make_unique<TCVSCommitForm>(history, owner); }},
        {"cvs progress", [&] { return make_unique<TCVSProgressForm>(options, history, nullptr, owner); }},
        {"plug-in", [&] { return make_unique<TPlugInHintForm>(owner); }},
        {"phpinfo", [&] { return make_unique<TphpinfoForm>(owner); }},
        {"language", [&] { return make_unique<TLanguageSelectForm>(phrases, form->LibraryDir("lang")); }},
        {"question", [&] { return phrases.CreateMessageDialog("?", mtConfirmation, question); }},
        {"retry", [&] { return phrases.CreateMessageDialog("!", mtError, Btn(mbRetry) | Btn(mbCancel)); }},
        {"input", [&] { return make_unique<TInputQueryForm>(T("Theme title"), T("Theme title"), "", T("OK"), T("Cancel")); }},
    };
    for (const TDialogCase& c : cases) {
        std::unique_ptr<QWidget> dialog = c.Make();
        walk(QString::fromLatin1(c.Name), *dialog);
    }
    walk(QStringLiteral("search"), *form->SearchCommands->SearchForm);
    form->SearchCommands->SearchForm->hide();
    text->Editor->Find(0, "x");
    ASSERT_NE(text->Editor->FindDialog(), nullptr);
    walk(QStringLiteral("find"), *text->Editor->FindDialog());
    text->Editor->OpenReplaceDialog(0);
    ASSERT_NE(text->Editor->ReplaceDialog(), nullptr);
    walk(QStringLiteral("replace"), *text->Editor->ReplaceDialog());

    // The walk saw the window's many captions, not an empty one.
    EXPECT_GT(findings.Captions, 700);

    // A page walked twice reports its faults once.
    for (const std::string& f : std::set<std::string>(findings.Faults.begin(), findings.Faults.end()))
        ADD_FAILURE() << f;
}

// "&OK" and the program's many "&Ok" read as the language says OK, and the small dialogs are wide enough
// for their frame to show the title whole.
TEST_P(MnemonicsTest, OkButtonsSayOKAndSmallDialogsHaveRoomForTheirTitle)
{
    const QString ok = QString(T("OK")).remove('&');
    std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> dialogs;
    dialogs.emplace_back("go to line", std::make_unique<TGoLineForm>(form.get()));
    dialogs.emplace_back("go to page", std::make_unique<TGoPageForm>(form.get()));
    for (auto& [name, dialog] : dialogs) {
        SCOPED_TRACE(name);
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("OkButton"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().remove('&'), ok);
        QFont bold = dialog->font();
        bold.setBold(true);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        EXPECT_GT(dialog->width(), QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 60)
            << dialog->windowTitle().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MnemonicsTest, ::testing::Values("english.lng", "german.lng"));

} // namespace mnemonictest
