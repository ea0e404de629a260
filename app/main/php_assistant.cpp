/*
 * Runs the PHP function list and the help pane that goes with it. Text in the filter field is
 * looked up in the sorted function collection, the matches become rows, and the selected row's
 * function goes to Pages, whose callback fills the pane. The rows hold plain pointers into the
 * collection, so ShowPHPVersion must run after the functions were loaded anew, and also after the
 * version or the chosen modules changed, as the row pictures depend on them. The selected name can
 * be copied or inserted into the active document, and an event filter gives the field and the list
 * their special keys.
 */
#include "php_assistant.h"
#include "app/documents/html_child_form.h"
#include "app/main/assist_windows.h"
#include "app/main/main_actions.h"
#include "assist/phpfunc/php_keywords.h"
#include "platform/codepage.h"
#include "platform/gui/menu_mnemonics.h"
#include "platform/gui/image_list.h"
#include "platform/gui/url_opener.h"
#include "platform/strutil.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kItemRole = Qt::UserRole;      // the function list item
constexpr int kIconRole = Qt::UserRole + 1;  // its picture number
constexpr int kPasteLength = 40;

// The four row pictures: a disc, green for a usable function, grey for one that is not; an alias has a ring.
const TImageList& RowImages()
{
    // Built once, at the first use, which must come after the application object exists because
    // pixmaps need it.
    static const TImageList list = [] {
        TImageList images(16, 16);
        const QColor colours[] = {QColor(0x2E, 0x9E, 0x3A), QColor(0x2E, 0x9E, 0x3A), QColor(0xA0, 0xA0, 0xA0),
                                  QColor(0xA0, 0xA0, 0xA0)};
        for (int i = 0; i < 4; ++i) {
            QPixmap picture(16, 16);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            // Pictures 1 and 3 are the rings. The order must agree with the pi... numbers counted
            // from piUsable, since SetRowIcon turns one into the other by subtraction.
            const bool alias = i == 1 || i == 3;
            p.setPen(alias ? QPen(colours[i], 2) : Qt::NoPen);
            p.setBrush(alias ? QBrush(Qt::NoBrush) : QBrush(colours[i]));
            p.drawEllipse(QRectF(3, 3, 10, 10));
            // The painter has to let go of the pixmap before it is handed on.
            p.end();
            images.Add(picture);
        }
        return images;
    }();
    return list;
}

// The help pane shows the pages it is given and loads nothing, from the network or elsewhere.
class THelperBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QToolButton* MakeButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(Tr(caption));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// Chooses the picture for a function from the PHP version and the chosen modules. No item at all
// counts as usable.
int PHPFunctionIcon(const TPHPFuncCollectionItem* item, TPHPFuncCollection& functions, int32_t version,
                    const std::vector<std::string>& modules)
{
    if (!item)
        return piUsable;
    const bool chosen = IsPHPModuleChosen(item->mn, modules);
    if (item->IsAlias()) {
        // An alias also needs its target in the collection: if "sizeof" stands for "count" and
        // "count" is not listed, "sizeof" is shown as unusable.
        const bool usable = item->HasVersion(version) && functions.FindByName(item->af) != nullptr;
        return usable && chosen ? piAliasUsable : piAliasUnusable;
    }
    if (!item->HasVersion(version))
        return piUnusable;
    return chosen ? piUsable : piUnusable;
}

TPHPAssistant::TPHPAssistant(QMainWindow& window, TMainActions& actions, TManualOptions& options,
                             TPHPFuncCollection& functions, const TPHPVersionCollection& versions,
                             const std::string& moduleFolder)
    : QObject(&window), Pages(functions, versions), window_(window), actions_(actions), options_(options),
      functions_(functions), versions_(versions)
{
    Pages.ModuleFolder = moduleFolder;
    // Pages asks for its settings through this callback, which reads the options at each call, so
    // a change in the options dialog needs no message to Pages.
    Pages.Settings = [this] {
        TPHPPageSettings s;
        s.Version = options_.Version;
        // With no help address set, front() on the empty list would be undefined, so an empty
        // string is given.
        s.FirstHelp = options_.Helps.empty() ? std::string() : options_.Helps.front();
        s.LanguageID = Phrases().LanguageID();
        return s;
    };
    Pages.MissingText = [](const std::string& name) { return Phrases().TranslateFmt("No description of %s.", {name}); };
    // The pane is made only in BuildHelper below, so no page may be shown before the constructor
    // is done.
    Pages.OnShowPage = [this](const std::string& html) { htmlLite_helper->setHtml(BytesToQString(html)); };
    BuildTab();
    BuildHelper();
}

TPHPAssistant::~TPHPAssistant() = default;

void TPHPAssistant::BuildTab()
{
    DockPHPFunc = new QDockWidget(Tr(Phrase("PHP-functions")), &window_);
    DockPHPFunc->setObjectName(QStringLiteral("DockPHPFunc"));
    TabAssist_PHPFunc = new QWidget(DockPHPFunc);
    TabAssist_PHPFunc->setObjectName(QStringLiteral("TabAssist_PHPFunc"));
    Label_phpversion = new QLabel(TabAssist_PHPFunc);
    Label_phpversion->setObjectName(QStringLiteral("Label_phpversion"));
    // Plain text, so that Qt does not take a caption holding markup characters for rich text.
    Label_phpversion->setTextFormat(Qt::PlainText);
    edit_phpfunc = new QLineEdit(TabAssist_PHPFunc);
    edit_phpfunc->setObjectName(QStringLiteral("edit_phpfunc"));
    List_PHPFuncs = new QListWidget(TabAssist_PHPFunc);
    List_PHPFuncs->setObjectName(QStringLiteral("List_PHPFuncs"));
    List_PHPFuncs->setUniformItemSizes(true);
    List_PHPFuncs->setIconSize(QSize(16, 16));
    Label_PHPInfo = new QLabel(TabAssist_PHPFunc);
    Label_PHPInfo->setObjectName(QStringLiteral("Label_PHPInfo"));
    Label_PHPInfo->setTextFormat(Qt::PlainText);
    Label_aliasfor = new QLabel(TabAssist_PHPFunc);
    Label_aliasfor->setObjectName(QStringLiteral("Label_aliasfor"));
    Label_aliasfor->setTextFormat(Qt::PlainText);

    btn_phpfunc_insert = MakeButton(TabAssist_PHPFunc, "btn_phpfunc_insert", Phrase("Insert"));
    btn_phpfunc_copy = MakeButton(TabAssist_PHPFunc, "btn_phpfunc_copy", Phrase("Copy"));
    btn_phpfunc_paste = MakeButton(TabAssist_PHPFunc, "btn_phpfunc_paste", Phrase("Paste"));
    btn_phphelps = MakeButton(TabAssist_PHPFunc, "btn_phphelps", Phrase("Infos"));
    btn_phphelps->setPopupMode(QToolButton::InstantPopup);
    menu_phphelps = new QMenu(btn_phphelps);
    menu_phphelps->setObjectName(QStringLiteral("menu_phphelps"));
    // This entry and the separator after it are the fixed part of the menu; InfosPopup counts on
    // there being exactly two and replaces what follows.
    btn_showphphelper = menu_phphelps->addAction(Tr(Phrase("&PHPhelper")));
    btn_showphphelper->setObjectName(QStringLiteral("btn_showphphelper"));
    menu_phphelps->addSeparator();
    btn_phphelps->setMenu(menu_phphelps);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QToolButton* b : {btn_phpfunc_insert, btn_phpfunc_copy, btn_phpfunc_paste, btn_phphelps})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(TabAssist_PHPFunc);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Label_phpversion);
    layout->addWidget(edit_phpfunc);
    layout->addWidget(List_PHPFuncs, 1);
    layout->addWidget(Label_PHPInfo);
    layout->addWidget(Label_aliasfor);
    layout->addLayout(buttons);
    DockPHPFunc->setWidget(TabAssist_PHPFunc);
    window_.addDockWidget(Qt::LeftDockWidgetArea, DockPHPFunc);

    // The field and the list pass their events through eventFilter first, which is where the arrow
    // keys, Enter and F1 get their meaning here.
    edit_phpfunc->installEventFilter(this);
    List_PHPFuncs->installEventFilter(this);
    connect(edit_phpfunc, &QLineEdit::textChanged, this, [this] { edit_phpfuncChange(); });
    connect(List_PHPFuncs, &QListWidget::itemClicked, this, [this] { List_PHPFuncsClick(); });
    // Both signals are needed: this one covers moves by key or by code, itemClicked a click on the
    // row that is already current.
    connect(List_PHPFuncs, &QListWidget::currentRowChanged, this, [this] { List_PHPFuncsClick(); });
    connect(List_PHPFuncs, &QListWidget::itemDoubleClicked, this, [this] { InsertSelected(); });
    connect(btn_phpfunc_insert, &QToolButton::clicked, this, [this] { InsertSelected(); });
    connect(btn_phpfunc_copy, &QToolButton::clicked, this, [this] { CopySelected(); });
    connect(btn_phpfunc_paste, &QToolButton::clicked, this, [this] { PasteIntoEdit(); });
    connect(menu_phphelps, &QMenu::aboutToShow, this, [this] { InfosPopup(); });
    connect(btn_showphphelper, &QAction::triggered, this, [this] { ShowPHPHelper(); });
}

void TPHPAssistant::BuildHelper()
{
    DockHelper = new QDockWidget(Tr(Phrase("Helper")), &window_);
    DockHelper->setObjectName(QStringLiteral("DockHelper"));
    htmlLite_helper = new THelperBrowser(DockHelper);
    htmlLite_helper->setObjectName(QStringLiteral("htmlLite_helper"));
    // The browser must not follow links by itself; anchorClicked is still sent, and the handler
    // below decides.
    htmlLite_helper->setOpenLinks(false);
    htmlLite_helper->setOpenExternalLinks(false);
    connect(htmlLite_helper, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // An anchor of the page itself scrolls it; anything else goes to the desktop, if it may.
        if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
            htmlLite_helper->scrollToAnchor(url.fragment());
        else
            OpenUrl(QStringToBytes(url.toString(QUrl::FullyEncoded)));
    });
    DockHelper->setWidget(htmlLite_helper);
    window_.addDockWidget(Qt::BottomDockWidgetArea, DockHelper);
}

// ---- the list ----

void TPHPAssistant::ShowPHPVersion()
{
    // The prefix search below relies on this order, so sorting comes before the rows are made.
    functions_.SortByName();
    Label_phpversion->setText(BytesToQString("PHP " + versions_.GetCaptionByNo(options_.Version)));
    Pages.Forget();
    // The rows are made again: they point into the list, which may have been loaded anew.
    edit_phpfuncChange();
}

void TPHPAssistant::edit_phpfuncChange()
{
    // Clearing, filling and selecting would each send currentRowChanged; with the signals held
    // back, the one call at the end shows the final selection once.
    const QSignalBlocker quiet(List_PHPFuncs);
    List_PHPFuncs->setUpdatesEnabled(false);
    List_PHPFuncs->clear();
    const std::string prefix = QStringToBytes(edit_phpfunc->text());
    try {
        // An empty filter leaves the list empty instead of listing the whole collection.
        if (!prefix.empty()) {
            std::string last;
            // The list is sorted by the same order as the prefix test, so the matches stand together.
            for (int i = functions_.LowerBound(prefix); i < functions_.Count(); ++i) {
                TPHPFuncCollectionItem& f = functions_.Items(i);
                // The first name that does not match ends the search. For "array_m", rows are made
                // from "array_map" through "array_multisort", and "array_pad" stops the loop. The
                // length test keeps a shorter name from being compared.
                if (f.t.size() < prefix.size() || CompareTextAscii(std::string_view(f.t).substr(0, prefix.size()), prefix) != 0)
                    break;
                // Equal names stand next to each other after sorting, so comparing with the last
                // one added is enough to show each once.
                if (!last.empty() && f.t == last)
                    continue;
                last = f.t;
                auto* row = new QListWidgetItem(BytesToQString(f.t), List_PHPFuncs);
                // The row stores the address of the collection's own item, not a copy. It is valid
                // only as long as the collection is neither loaded anew nor reordered.
                row->setData(kItemRole, QVariant::fromValue(quintptr(&f)));
                SetRowIcon(*row);
            }
        }
    } catch (const std::exception&) {
        // The list keeps the rows made so far.
    }
    if (List_PHPFuncs->count() > 0)
        List_PHPFuncs->setCurrentRow(0);
    List_PHPFuncs->setUpdatesEnabled(true);
    // Called by hand because the list's signals are still blocked here. With no row selected it
    // returns at once, and the labels and the page stay as they were.
    List_PHPFuncsClick();
}

void TPHPAssistant::SetRowIcon(QListWidgetItem& row)
{
    const auto* f = reinterpret_cast<const TPHPFuncCollectionItem*>(row.data(kItemRole).value<quintptr>());
    const int icon = PHPFunctionIcon(f, functions_, options_.Version, options_.Modules);
    // The number is kept with the row as well, so the state can be read without comparing
    // pictures.
    row.setData(kIconRole, icon);
    row.setIcon(RowImages().Icon(icon - piUsable));
}

const TPHPFuncCollectionItem* TPHPAssistant::SelectedFunction() const
{
    // Null when the list has no current row, as with an empty filter or no match; callers must
    // test for it.
    const QListWidgetItem* row = List_PHPFuncs->currentItem();
    return row ? reinterpret_cast<const TPHPFuncCollectionItem*>(row->data(kItemRole).value<quintptr>()) : nullptr;
}

std::string TPHPAssistant::SelectedName() const
{
    const QListWidgetItem* row = List_PHPFuncs->currentItem();
    return row ? QStringToBytes(row->text()) : std::string();
}

void TPHPAssistant::List_PHPFuncsClick()
{
    const TPHPFuncCollectionItem* f = SelectedFunction();
    if (!f)
        return;
    Label_PHPInfo->setText(BytesToQString(f->t));
    // Cleared first, so the target of an alias shown earlier does not stay beside a function that
    // is none.
    Label_aliasfor->clear();
    if (f->IsAlias())
        Label_aliasfor->setText(BytesToQString("  -> " + f->af));
    Pages.ShowFunction(*f);
}

void TPHPAssistant::MoveSelection(int row)
{
    // Besides having nothing to select, an empty list would give clamp an upper bound of -1, below
    // the lower one, which is undefined.
    if (List_PHPFuncs->count() == 0)
        return;
    // Callers may pass a row one step outside: with five rows, Down on row 4 asks for 5 and stays
    // at 4, Up on row 0 asks for -1 and stays at 0.
    List_PHPFuncs->setCurrentRow(std::clamp(row, 0, List_PHPFuncs->count() - 1));
}

bool TPHPAssistant::ShowPHPFunctionByName(const std::string& name) { return Pages.ShowPHPFunctionByName(name); }

// ---- what the name is used for ----

void TPHPAssistant::InsertSelected()
{
    auto* text = qobject_cast<THTMLChildForm*>(actions_.ActiveDocument());
    const std::string name = SelectedName();
    // Nothing happens when the active document is no text document or no row is selected.
    if (!text || name.empty())
        return;
    TQuillopane& editor = *text->Editor;
    const int32_t caret = editor.CaretPosition();
    // The selection is collapsed to the caret first, so the name is inserted there and does not
    // replace selected text.
    editor.SetSel(caret, caret, true);
    text->ReplaceSelection(name + "()");
    // Puts the caret between the parentheses: with the caret at 100, "strlen()" fills 100 to 108,
    // and 100 + 6 + 1 = 107 is just after the opening one.
    const int32_t between = caret + int32_t(name.size()) + 1;
    editor.SetSel(between, between, true);
    text->TakeKeys();
}

void TPHPAssistant::CopySelected()
{
    const std::string name = SelectedName();
    if (!name.empty())
        QGuiApplication::clipboard()->setText(BytesToQString(name));
}

// Only the first 40 characters are taken, as the clipboard may hold a whole text. Setting the
// field sends textChanged, which fills the list again.
void TPHPAssistant::PasteIntoEdit() { edit_phpfunc->setText(QGuiApplication::clipboard()->text().left(kPasteLength)); }

void TPHPAssistant::InfosPopup()
{
    // Runs each time the menu is about to open, because the addresses contain the name of the
    // function shown last. The actions are walked in a copied list, so removing them from the menu
    // does not upset the loop.
    const QList<QAction*> items = menu_phphelps->actions();
    for (qsizetype i = 2; i < items.size(); ++i) {
        menu_phphelps->removeAction(items[i]);
        delete items[i];
    }
    size_t n = 0;
    for (const std::string& entry : options_.Helps) {
        const std::string address = FillHelpAddress(entry, Pages.ShownName());
        QAction* item = menu_phphelps->addAction(NumberedCaption(n++, BytesToQString(address)));
        // The address is captured by value, since the local string is gone by the time the entry
        // is chosen.
        connect(item, &QAction::triggered, this, [address] { OpenUrl(address); });
    }
}

void TPHPAssistant::ShowPHPHelper() { TAssistWindows::ShowSheet(htmlLite_helper); }

// ---- keys ----

bool TPHPAssistant::eventFilter(QObject* watched, QEvent* event)
{
    // F1 here is the function's help, not the main window's.
    if (event->type() == QEvent::ShortcutOverride && (watched == edit_phpfunc || watched == List_PHPFuncs) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // Accepting the override makes Qt deliver F1 as an ordinary key press to the widget
        // instead of firing a shortcut; EditKey or ListKey then handles it.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // A result of true means the key is used up and the widget does not see it; on false the
        // widget handles it as usual.
        if (watched == edit_phpfunc && EditKey(key))
            return true;
        if (watched == List_PHPFuncs && ListKey(key))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// Lets the user steer the list while the cursor stays in the filter field: the up, down, Home and
// End keys move the selected row, not the text cursor.
bool TPHPAssistant::EditKey(QKeyEvent& key)
{
    const bool shift = key.modifiers() & Qt::ShiftModifier;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        InsertSelected();
        // After the insertion the user goes on in the document, so the focus action follows even
        // when no name was inserted.
        actions_.Act_FocusOnEdit->trigger();
        return true;
    case Qt::Key_End: MoveSelection(List_PHPFuncs->count() - 1); return true;
    case Qt::Key_Home: MoveSelection(0); return true;
    case Qt::Key_Up: MoveSelection(List_PHPFuncs->currentRow() - 1); return true;
    case Qt::Key_Down: MoveSelection(List_PHPFuncs->currentRow() + 1); return true;
    case Qt::Key_Insert:
        if (shift)
            CopySelected();
        else
            PasteIntoEdit();
        return true;
    case Qt::Key_F1:
        if (SelectedFunction())
            ShowPHPHelper();
        // F1 is used up even with no function selected, so it does not travel on to other
        // handlers.
        return true;
    default: return false;
    }
}

bool TPHPAssistant::ListKey(QKeyEvent& key)
{
    if (key.key() == Qt::Key_F1) {
        if (SelectedFunction())
            ShowPHPHelper();
        return true;
    }
    // Typing into the list goes on in the filter.
    const QString text = key.text();
    // Tested before the printable check below, because the text of Enter is a control character
    // and the key would be given back to the list.
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        InsertSelected();
    } else if (text.size() == 1 && (text[0].isLetterOrNumber() || text[0] == QLatin1Char('_')) &&
               text[0].unicode() < 128) {
        // Only ASCII letters, digits and "_" are added. Setting the text filters the list anew at
        // once: "str" and a typed "l" give the matches for "strl".
        edit_phpfunc->setText(edit_phpfunc->text() + text);
    } else if (text.isEmpty() || !text[0].isPrint()) {
        // Keys without printable text, such as the arrows, are left to the list. Another printable
        // character, a space for instance, is used up without being added, but still leads to the
        // field.
        return false;
    }
    actions_.Act_ShowPHPFuncEdit->trigger();
    // Drops a selection in the field and puts the cursor at the end, so the next character typed
    // extends the filter instead of replacing it.
    edit_phpfunc->deselect();
    edit_phpfunc->setCursorPosition(int(edit_phpfunc->text().size()));
    return true;
}
