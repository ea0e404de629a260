/*
 * Fills the assistant sheets and carries what is chosen in them into the active text window.
 * LoadTagButtons reads a tag file into tagPages_, and BuildViews makes a menu, a tree and
 * collapsible bands from it; these refer to a tag by page and tag index, and InsertTag looks it up
 * again. An application-wide event filter matches the tags' shortcuts before other actions get
 * them. The tag inspector follows the tag at the caret through CaretTagChanged and writes its
 * edits back through callbacks. The active document is asked for on each use and not kept, so a
 * call reaches the window active at that moment.
 */
#include "assist_panels.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/documents/small_dialogs.h"
#include "app/main/assist_windows.h"
#include "app/main/main_actions.h"
#include "app/main/main_form.h"
#include "app/main/main_parts.h"
#include "app/main/text_aids_commands.h"
#include "assist/changes/chg_func.h"
#include "assist/colors/frame/frame_ass_color.h"
#include "assist/phpfunc/php_func_page.h"
#include "assist/search/match_groups.h"
#include "assist/cssbridge/topstyle_integration.h"
#include "assist/taginsp/widgets/html_helper.h"
#include "assist/taginsp/widgets/html_tag_inspector.h"
#include "assist/webutil/web_func.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/gui/collapsible_band.h"
#include "platform/gui/key_event_map.h"
#include "platform/gui/menu_mnemonics.h"
#include "platform/gui/url_opener.h"
#include "platform/virtual_keys.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/ini_file.h"
#include "settings/ui/phrase_translator.h"
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

namespace {

// The page and tag index a tree leaf carries; the page nodes above the leaves carry neither.
constexpr int kPageRole = Qt::UserRole + 1;
constexpr int kTagRole = Qt::UserRole + 2;
// The shortcut values a text window leaves to a tag that claims them.
constexpr int32_t kShiftEnter = 8205, kShiftSpace = 8224, kCtrlEnter = 16397;

QString Q(const std::string& text) { return QString::fromUtf8(text); }

} // namespace

std::string AcceleratorPrefix(size_t n) { return NumberedCaption(n, QString()).toStdString(); }

// Menus and buttons take a single "&" as a mnemonic mark: "R&D" becomes "R&&D" and is shown as
// "R&D". Going byte by byte does no harm to UTF-8, where "&" is never part of a longer character.
std::string DoubleAmpersands(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

std::string BuildTagsOverview(const THTMLPageCollection& pages, const std::string& languageId,
                              const std::string& title, const std::string& applicationTitle,
                              const std::vector<std::string>& entityCodes)
{
    std::vector<TTagsOverviewEntry> mnemonics, shortcuts;
    for (int p = 0; p < pages.Count(); ++p) {
        const THTMLTagCollection& tags = pages.GetItem(p).HTMLTags();
        for (int t = 0; t < tags.Count(); ++t) {
            const THTMLTagCollectionItem& tag = tags.GetItem(t);
            // A tag that can be reached neither by mnemonic nor by shortcut is left out; one with
            // both appears in both tables.
            if (tag.Steno.empty() && tag.ShortCut <= 0)
                continue;
            TTagsOverviewEntry entry{tag.HTMLTagTitle, tag.Steno, {}, tag.ShortCut};
            std::string english;
            bool found = false;
            const TTagTextCollection& infos = tag.HTMLTagInfos();
            // The text in the wanted language ends the search; English is remembered on the way as
            // the fallback. For "de" with texts "en" and "de" the German one is taken whatever
            // their order, without "de" the English one, and with neither the description stays
            // empty.
            for (int i = 0; i < infos.Count() && !found; ++i) {
                const TTagTextCollectionItem& text = infos.GetItem(i);
                if (text.lng == languageId) {
                    entry.Description = text.d;
                    found = true;
                } else if (text.lng == "en") {
                    english = text.d;
                }
            }
            if (!found)
                entry.Description = english;
            if (!tag.Steno.empty())
                mnemonics.push_back(entry);
            if (tag.ShortCut > 0)
                shortcuts.push_back(entry);
        }
    }
    // The empty result tells ShowTagsOverview to open no document.
    if (mnemonics.empty() && shortcuts.empty())
        return {};
    // By mnemonic, byte for byte, then by title without regard to case; entries equal in both keep
    // the order of the pages.
    std::stable_sort(mnemonics.begin(), mnemonics.end(), [](const auto& a, const auto& b) {
        if (a.Steno != b.Steno)
            return a.Steno < b.Steno;
        return QString::fromUtf8(a.Title).toLower() < QString::fromUtf8(b.Title).toLower();
    });
    // By the numeric value of the shortcut, not by its displayed text, so keys with the same
    // modifiers stand together.
    std::stable_sort(shortcuts.begin(), shortcuts.end(),
                     [](const auto& a, const auto& b) { return a.ShortCut < b.ShortCut; });
    // The title's markup characters escaped and its other characters coded with the list, each once: a
    // coded text escaped again would show its entities. Mnemonic and description are data too.
    auto titleText = [&](const std::string& t) {
        // run gathers the characters between markup characters, so CodeToHTML gets whole stretches
        // and never half of a multi-byte character. In "a<b", "a" is coded, "<" is escaped, then
        // "b" is coded.
        std::string out, run;
        auto flush = [&] {
            out += entityCodes.empty() ? run : CodeToHTML(run, entityCodes);
            run.clear();
        };
        for (char c : t) {
            if (c == '&' || c == '<' || c == '>' || c == '"') {
                flush();
                out += EscapeHTML(std::string(1, c));
            } else {
                run += c;
            }
        }
        // The stretch after the last markup character is still waiting in run.
        flush();
        return out;
    };
    // The placeholder goes in as markup and must not pass through EscapeHTML, which would turn it
    // into visible text.
    auto describe = [](const std::string& d) { return d.empty() ? std::string("&nbsp;") : EscapeHTML(d); };
    std::string html = "<html>\n<head>\n<title>" + EscapeHTML(title) + "</title>\n";
    for (const char* line : {"<style type=\"text/css\">", "<!--", "table { border: 1px solid Black; }",
                             "th, td { border: 1px solid Black; }", "//-->", "</style>", "</head>"})
        html += std::string(line) + "\n";
    html += "<body>\n<h2>" + EscapeHTML(applicationTitle) + "</h2>\n";
    // Both tables share this layout; steno picks whether the first column shows the mnemonic or
    // the shortcut's text.
    auto table = [&](const std::string& heading, const std::vector<TTagsOverviewEntry>& entries, bool steno) {
        html += "<table width=\"100%\" cellpadding=\"2\" cellspacing=\"0\">\n";
        html += "<tr><th colspan=\"3\">" + EscapeHTML(heading) + "</th></tr>\n";
        for (const TTagsOverviewEntry& e : entries)
            html += "<tr><th align=\"left\">" +
                    EscapeHTML(steno ? e.Steno : ShortCutToText(uint16_t(e.ShortCut))) + "</th><td>" +
                    titleText(e.Title) + "</td><td>" + describe(e.Description) + "</td></tr>\n";
        html += "</table>\n";
    };
    if (!mnemonics.empty()) {
        table(Phrases().Translate("Mnemonic"), mnemonics, true);
        html += "<br>";
    }
    if (!shortcuts.empty())
        table(Phrases().Translate("Shortcut"), shortcuts, false);
    html += "</body>\n</html>";
    return html;
}

std::vector<std::string> CustomColorsText()
{
    std::vector<std::string> items;
    for (int i = 0; i < 16; ++i) {
        const QColor c = QColorDialog::customColor(i);
        // Red goes into the lowest byte, so the hex text reads blue, green, red: red 255, green
        // 128, blue 0 gives 0x80FF, padded to "0080FF". SetCustomColorsText takes it apart the
        // same way.
        const uint32_t bgr = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
        items.push_back(std::string("Color") + char('A' + i) + "=" +
                        QString::number(bgr, 16).toUpper().rightJustified(6, '0').toStdString());
    }
    return items;
}

// The inverse of CustomColorsText: "ColorB=0080FF" sets the second colour to red 255, green 128,
// blue 0. An entry that does not fit is skipped and leaves that colour of the dialog as it was.
void SetCustomColorsText(const std::vector<std::string>& items)
{
    for (const std::string& item : items) {
        // "ColorX=hex" with X from A to P; anything else is not the dialog's.
        if (item.size() < 8 || item.compare(0, 5, "Color") != 0 || item[6] != '=' || item[5] < 'A' || item[5] > 'P')
            continue;
        bool ok = false;
        const uint32_t bgr = QString::fromStdString(item.substr(7)).toUInt(&ok, 16);
        // More than 24 bits would give a blue above 255.
        if (!ok || bgr > 0xFFFFFF)
            continue;
        QColorDialog::setCustomColor(item[5] - 'A', QColor(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16)));
    }
}

// ---- the panels ----

TAssistPanels::TAssistPanels(TMainParts& parts, TAssistWindows& windows, QLabel* clipboardPanel)
    : QObject(&parts.Window), parts_(parts), windows_(windows), clipboardPanel_(clipboardPanel), tagPages_(std::make_unique<THTMLPageCollection>())
{
    // Set before any sheet exists, so that a snippet with a script finds a runner; the owner may
    // put another in its place.
    ScriptRunner = ReportScriptNotRun;
    // The calls to AddSheet follow one another in a set order: tag list, tag buttons, colours,
    // inspector, entities.
    BuildTagSheets();

    FrameAssColor = new TFrameAssColor(*this);
    TabAssist_Colors = FrameAssColor;
    TabAssist_Colors->setObjectName(QStringLiteral("TabAssist_Colors"));
    windows_.AddSheet(TabAssist_Colors, Tr(Phrase("Colors")));

    BuildInspectorSheet();

    FrameEntity = new TFrameEntity;
    FrameEntity->SetHost(this);
    TabEntities = FrameEntity;
    TabEntities->setObjectName(QStringLiteral("TabEntities"));
    windows_.AddSheet(TabEntities, Tr(Phrase("Entities")));

    menu_htmltags = new QMenu(Tr(Phrase("&Tags/Snippets")), &parts_.Window);
    menu_htmltags->setObjectName(QStringLiteral("menu_htmltags"));
    // On the application and not on the window, because keys go to whichever child has the focus;
    // eventFilter sorts out those that are not for this window.
    qApp->installEventFilter(this);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
}

// QObject's own destructor would take the filter off only after the members are gone, and a key
// event in between would search a destroyed tag collection.
TAssistPanels::~TAssistPanels() { qApp->removeEventFilter(this); }

void TAssistPanels::BuildTagSheets()
{
    TabAssist_TagList = new QWidget;
    TabAssist_TagList->setObjectName(QStringLiteral("TabAssist_TagList"));
    TreeView_tagBtns = new QTreeWidget(TabAssist_TagList);
    TreeView_tagBtns->setObjectName(QStringLiteral("TreeView_tagBtns"));
    TreeView_tagBtns->setHeaderHidden(true);
    btn_taglist_insert = new QPushButton(Tr(Phrase("Insert Tag")), TabAssist_TagList);
    btn_taglist_insert->setObjectName(QStringLiteral("btn_taglist_insert"));
    btn_taglist_insert->setAutoDefault(false);
    auto* layout = new QVBoxLayout(TabAssist_TagList);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(TreeView_tagBtns, 1);
    layout->addWidget(btn_taglist_insert);
    connect(TreeView_tagBtns, &QTreeWidget::itemDoubleClicked, this, [this] { InsertTreeSelection(); });
    connect(btn_taglist_insert, &QPushButton::clicked, this, [this] { InsertTreeSelection(); });
    windows_.AddSheet(TabAssist_TagList, Tr(Phrase("TagList")));

    RAScrollMax_TagBtns = new TCollapsibleBandBox;
    RAScrollMax_TagBtns->setObjectName(QStringLiteral("RAScrollMax_TagBtns"));
    TabAssist_TagButtons = RAScrollMax_TagBtns;
    TabAssist_TagButtons->setObjectName(QStringLiteral("TabAssist_TagButtons"));
    windows_.AddSheet(TabAssist_TagButtons, Tr(Phrase("TagButtons")));
}

void TAssistPanels::BuildInspectorSheet()
{
    TabAssist_TagInspector = new QWidget;
    TabAssist_TagInspector->setObjectName(QStringLiteral("TabAssist_TagInspector"));
    auto* split = new QSplitter(Qt::Vertical, TabAssist_TagInspector);
    HTMLTagInspector = new THTMLTagInspector(split);
    HTMLTagInspector->setObjectName(QStringLiteral("HTMLTagInspector"));
    HTMLTagInspector->SetLongBool(true);
    // The order is a contract with RunInspectorDialog: its cases 0 to 3 are the colour, file,
    // style and font choices.
    HTMLTagInspector->DialogNames = {"color", "file", "css", "font"};
    HTMLHelper = new THTMLHelper(split);
    HTMLHelper->setObjectName(QStringLiteral("HTMLHelper"));
    auto* layout = new QVBoxLayout(TabAssist_TagInspector);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    // An edit in the inspector replaces the tag at the caret of the text window active now;
    // without one it is dropped.
    HTMLTagInspector->OnEncode = [this](THTMLTagInspector& inspector) {
        if (THTMLChildForm* text = ActiveText())
            text->ReplaceTagAtCaret(inspector.HTMLTagStr());
    };
    // The value is changed in place; a cancelled dialog leaves it as it was.
    HTMLTagInspector->OnDoDialog = [this](THTMLTagInspector&, const std::string&, int index, std::string& value) {
        RunInspectorDialog(index, value);
    };
    HTMLHelper->OnChange = [this](THTMLHelper& helper) {
        // The help pane is set from outside and may be absent.
        if (!HelpPane)
            return;
        std::string page;
        for (const std::string& line : helper.Page())
            page += line + "\n";
        HelpPane->setHtml(Q(page));
    };
    windows_.AddSheet(TabAssist_TagInspector, Tr(Phrase("TagInspector")));
}

// ---- Tags/Snippets ----

void TAssistPanels::ClearViews()
{
    // The claimed keys are found anew from the tags by BuildViews; left as they were, a key would
    // stay claimed after its tag is gone.
    keys_ = {};
    menu_htmltags->clear();
    for (QAction* a : menu_htmltags->actions())
        delete a;
    // The page menus are the menu's children, not its actions: clear() leaves them.
    for (QMenu* page : menu_htmltags->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        delete page;
    TreeView_tagBtns->clear();
    // Deleted at once: the new bands take the freed names.
    for (TCollapsibleBand* band : RAScrollMax_TagBtns->Bands())
        delete band;
}

bool TAssistPanels::LoadTagButtons(const std::string& fileName, const std::function<void(const std::exception&)>& failed)
{
    // Loaded into a collection of its own, so a file that fails half-way leaves the present tags
    // and their views in use.
    auto fresh = std::make_unique<THTMLPageCollection>();
    try {
        fresh->LoadFromFile(fileName);
    } catch (const std::exception& e) {
        // A caller that passes failed reports the error itself, and no box is shown.
        if (failed) {
            failed(e);
            return false;
        }
        Dialogs().MessageDlgFmt("Could not load the Tags/Snippets file \"%s\": %s", {fileName, std::string(e.what())},
                                mtError, Btn(mbOK), 0);
        return false;
    }
    // Before BuildViews, which reads tagPages_, and both before PagesChanged, so that a listener
    // finds tags and views in agreement.
    tagPages_ = std::move(fresh);
    BuildViews();
    if (PagesChanged)
        PagesChanged();
    return true;
}

void TAssistPanels::BuildViews()
{
    // Before the names are collected below, so that the old bands' names are free again.
    ClearViews();
    const std::string language = parts_.Translator.LanguageID();
    // The names in use, read once: the window holds thousands of objects once the menus are built.
    QSet<QString> used;
    for (const QObject* o : parts_.Window.findChildren<QObject*>())
        if (!o->objectName().isEmpty())
            used.insert(o->objectName().toLower());
    int nextBand = 1;
    // The set holds lower-case names, so a name that differs only in case counts as taken: with
    // "tagbtnband1" in use the first band is TagBtnBand2. nextBand only grows, so two bands of one
    // build never share a name though the set is not added to.
    auto bandName = [&] {
        while (used.contains(QStringLiteral("tagbtnband%1").arg(nextBand)))
            ++nextBand;
        return QStringLiteral("TagBtnBand%1").arg(nextBand++);
    };
    for (int p = 0; p < tagPages_->Count(); ++p) {
        const THTMLPageCollectionItem& page = tagPages_->GetItem(p);
        const std::string caption = page.PageInfos().GetCaption(language);
        QMenu* sub = menu_htmltags->addMenu(Q(AcceleratorPrefix(p) + DoubleAmpersands(caption)));
        sub->setToolTip(Q(page.PageInfos().GetDescription(language)));
        sub->menuAction()->setStatusTip(sub->toolTip());
        // A tree shows "&" as it is, so the caption is not doubled here as it is for the menu and
        // the band.
        auto* node = new QTreeWidgetItem(TreeView_tagBtns, QStringList(Q(caption)));
        const THTMLTagCollection& tags = page.HTMLTags();
        auto* band = new TCollapsibleBand(bandName(), Q(DoubleAmpersands(caption)));
        for (int t = 0; t < tags.Count(); ++t) {
            const THTMLTagCollectionItem& tag = tags.GetItem(t);
            const std::string tagCaption = tag.HTMLTagInfos().GetCaption(language);
            const QString hint = Q(tag.HTMLTagInfos().GetDescription(language));
            // The indexes are captured, not the tag's address; InsertTag checks them against the
            // collection in use when the item is chosen.
            const int pi = int(p), ti = int(t);
            QString text = Q(AcceleratorPrefix(t) + DoubleAmpersands(tagCaption));
            // The shortcut is shown, not bound: FormShortCut matches it by key.
            if (tag.ShortCut > 0)
                text += QStringLiteral("\t") + Q(ShortCutToText(uint16_t(tag.ShortCut)));
            QAction* item = sub->addAction(text);
            item->setStatusTip(hint);
            item->setToolTip(hint);
            connect(item, &QAction::triggered, this, [this, pi, ti] { InsertTag(pi, ti); });
            // The leaf shows the tag's title, while the menu and the band's buttons show its
            // caption in the user's language.
            auto* child = new QTreeWidgetItem(node, QStringList(Q(tag.HTMLTagTitle)));
            child->setData(0, kPageRole, pi);
            child->setData(0, kTagRole, ti);
            // These three values carry a modifier bit above the key: 8205 is 8192 + 13, 8224 is
            // 8192 + 32 and 16397 is 16384 + 13. A text window would otherwise use the keys for
            // itself.
            if (tag.ShortCut == kShiftEnter)
                keys_.ShiftEnter = true;
            else if (tag.ShortCut == kShiftSpace)
                keys_.ShiftSpace = true;
            else if (tag.ShortCut == kCtrlEnter)
                keys_.CtrlEnter = true;
        }
        // A band's buttons are made when it first opens: most bands of a long list stay shut.
        const int pi = int(p);
        auto fill = [this, band, pi, language] {
            // The layout doubles as the mark of a filled band, so closing and opening it again
            // adds no second set of buttons.
            if (band->Body()->layout())
                return;
            auto* body = new QVBoxLayout(band->Body());
            body->setContentsMargins(5, 2, 5, 2);
            body->setSpacing(0);
            const THTMLTagCollection& tags = tagPages_->GetItem(pi).HTMLTags();
            for (int t = 0; t < tags.Count(); ++t) {
                const THTMLTagCollectionItem& tag = tags.GetItem(t);
                auto* button = new QToolButton(band->Body());
                button->setText(Q(DoubleAmpersands(tag.HTMLTagInfos().GetCaption(language))));
                button->setToolTip(Q(tag.HTMLTagInfos().GetDescription(language)));
                button->setAutoRaise(true);
                button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                button->setFixedHeight(22);
                connect(button, &QToolButton::clicked, this, [this, pi, t] { InsertTag(pi, t); });
                body->addWidget(button);
            }
        };
        // Connected before the band is shut below; shutting it passes false, so nothing is filled
        // until the user opens it.
        connect(band, &TCollapsibleBand::expandedChanged, this, [fill](bool on) {
            if (on)
                fill();
        });
        band->SetExpanded(false);
        RAScrollMax_TagBtns->AddBand(band);
    }
}

// The first match in page order wins, so of two tags with one shortcut the later one is never
// reached by key. The callers rule out 0, which could match a tag without a shortcut. The pointer
// holds until the next LoadTagButtons replaces the collection.
const THTMLTagCollectionItem* TAssistPanels::FindShortCut(uint16_t shortcut) const
{
    for (int p = 0; p < tagPages_->Count(); ++p) {
        const THTMLTagCollection& tags = tagPages_->GetItem(p).HTMLTags();
        for (int t = 0; t < tags.Count(); ++t)
            if (tags.GetItem(t).ShortCut == shortcut)
                return &tags.GetItem(t);
    }
    return nullptr;
}

bool TAssistPanels::FormShortCut(const QKeyEvent& event)
{
    // The mask keeps the three modifier bits from 8192 up. Enter alone is 13 and leaves 0, so it
    // goes on as typing; with Shift it is 8205, leaves 8192 and is looked up.
    const uint16_t shortcut = KeyEventToShortCut(event);
    if (shortcut == 0 || (shortcut & ~uint16_t(0x1FFF)) == 0)
        return false; // a plain key types
    const THTMLTagCollectionItem* tag = FindShortCut(shortcut);
    if (!tag)
        return false;
    InsertHTMLTag(*this, *tag, SnippetDataDir);
    return true;
}

// One shortcut passes through here twice: as an override, which is only claimed, and then as the
// key press, which inserts the tag. Inserting at the first would put the tag in twice.
bool TAssistPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    // The application's filter also sees objects that are not widgets; the cast sorts them out.
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys of this main window only, not of its dialogs nor of other windows.
    if (!widget || widget->window() != &parts_.Window || QApplication::activeModalWidget())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const uint16_t shortcut = KeyEventToShortCut(*key);
    // The same test as in FormShortCut, made here already so that an override is claimed only for
    // a key some tag really has.
    if (shortcut == 0 || (shortcut & ~uint16_t(0x1FFF)) == 0 || !FindShortCut(shortcut))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Ours before any action's: the key then comes as a key press.
        event->accept();
        return true;
    }
    // True swallows the key press, so the focused widget does not type or act on it as well.
    return FormShortCut(*key);
}

void TAssistPanels::InsertTag(int page, int tag)
{
    // The indexes come from menu items, tree leaves and buttons made earlier; one outside the
    // collection is ignored.
    if (page < 0 || page >= tagPages_->Count())
        return;
    const THTMLTagCollection& tags = tagPages_->GetItem(page).HTMLTags();
    if (tag < 0 || tag >= tags.Count())
        return;
    InsertHTMLTag(*this, tags.GetItem(tag), SnippetDataDir);
    // Typing goes on where the tag went in.
    if (THTMLChildForm* doc = ActiveText())
        doc->TakeKeys();
}

void TAssistPanels::InsertTreeSelection()
{
    const QTreeWidgetItem* item = TreeView_tagBtns->currentItem();
    // A page node has no parent and stands for no tag, so a double click on it, or the button
    // while it is current, inserts nothing.
    if (item && item->parent())
        InsertTag(item->data(0, kPageRole).toInt(), item->data(0, kTagRole).toInt());
}

void TAssistPanels::ShowTagsOverview()
{
    std::vector<std::string> codes;
    // The entity panel's codes let the overview write the titles' special characters as entities.
    FrameEntity->EntityPanel()->GetEntityList(&codes);
    const std::string title = Phrases().Translate("Tags / Snippets");
    const std::string html = BuildTagsOverview(*tagPages_, parts_.Translator.LanguageID(), title,
                                               TMainForm::kApplicationTitle, codes);
    if (html.empty())
        return;
    // Without a profile of that name the index is negative, and the first profile is used.
    const int profile = parts_.Profiles.IndexOfProfileName("HTML");
    auto* text = qobject_cast<THTMLChildForm*>(CreateDocumentWindow(parts_.Workspace, dkText, title));
    // The cast also catches a window that could not be made.
    if (!text)
        return;
    text->ProfileIndex = profile < 0 ? 0 : profile;
    text->ApplyFileProfile();
    text->SetDocumentText(html);
}

// ---- the tag inspector and the tag help ----

THTMLChildForm* TAssistPanels::ActiveText() const
{
    // Null when no document is open and when the active one is of another kind; the callers that
    // use the window directly test for it.
    return qobject_cast<THTMLChildForm*>(parts_.Actions.ActiveDocument());
}

void TAssistPanels::CaretTagChanged(const std::string& tag)
{
    const THTMLChildForm* text = ActiveText();
    // The quote belongs to the window's own tag; if the tag handed over is another one, or no text
    // window is active, 0 is passed instead.
    HTMLTagInspector->SetStringQuote(text && text->TagText == tag ? text->TagStringQuote : 0);
    HTMLTagInspector->SetHTMLTagStr(tag);
    HTMLHelper->SetHTMLTag(tag);
}

void TAssistPanels::DocumentActivated(TMDIChildForm* window)
{
    // The inspector is told only of changes: a window coming forward hands over its own tag.
    auto* text = qobject_cast<THTMLChildForm*>(window);
    // A window without text hands over an empty tag, so the inspector and the help do not go on
    // showing the tag of the window before.
    CaretTagChanged(text ? text->TagText : std::string());
}

void TAssistPanels::RunInspectorDialog(int index, std::string& value)
{
    switch (index) {
    case 0: {
        // An empty result means the choice was cancelled, and the attribute keeps its value.
        if (std::optional<TColor> c = ChooseColor(ColorNameToColor(value)))
            value = ColorToHTML(*c);
        break;
    }
    case 1: {
        // The attribute's file is looked for from the document's folder if that exists, else from
        // the file browser's current folder.
        const TMDIChildForm* doc = parts_.Actions.ActiveDocument();
        std::string base;
        std::error_code ec;
        if (doc && !doc->FilePath().empty() && std::filesystem::is_directory(doc->FilePath(), ec))
            base = doc->FilePath();
        else
            base = parts_.Host.CurrentBrowserDir();
        // The slash marks the last part as a folder: "/site" becomes "/site/", so a relative name
        // is resolved inside it and not beside it.
        if (!base.empty() && base.back() != '/')
            base += '/';
        const std::string resolved = ResolveRelativeUrl(base, value);
        const std::filesystem::path path(resolved);
        // The dialog opens in the folder of the resolved path, but a name is proposed only if the
        // file exists. The error code keeps an unreadable path from throwing.
        const std::string proposed = std::filesystem::is_regular_file(path, ec) ? path.filename().string() : "";
        std::optional<std::string> chosen;
        // A handler set from outside takes the place of the dialog; its answer passes the same
        // checks below.
        if (OpenFileDialog) {
            chosen = OpenFileDialog(path.parent_path().string(), proposed);
        } else {
            QFileDialog dialog(&parts_.Window, QString(), Q(path.parent_path().string()));
            dialog.setObjectName(QStringLiteral("OpenDlg_Inspector"));
            // "*": "*.*" would hide the names without a dot.
            dialog.setNameFilter(Tr(Phrase("All files")) + QStringLiteral(" (*)"));
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (!proposed.empty())
                dialog.selectFile(Q(proposed));
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = QStringToBytes(dialog.selectedFiles().front());
        }
        // A cancelled choice, a folder or a name that does not exist leaves the attribute alone.
        if (!chosen || !std::filesystem::is_regular_file(*chosen, ec))
            break;
        const std::string name = std::filesystem::path(*chosen).filename().string();
        // A document without a folder has nothing to be relative to, so the bare file name is
        // used, as it is when no relative path can be made.
        if (doc && !doc->FilePath().empty()) {
            const std::string relative = MakeRelativeUrl(base, *chosen);
            value = relative.empty() ? name : relative;
        } else {
            value = name;
        }
        break;
    }
    case 2:
        // Without the bridge the value stays as it is.
        if (TTopStyleBridge* bridge = parts_.Host.TopStyle())
            bridge->TopStyleEditAttribute(value, &parts_.Window);
        break;
    case 3: {
        std::optional<std::string> fonts;
        // As with the file choice, a handler set from outside replaces the form; an empty result
        // means no change, while an empty list of fonts is a value and is taken over.
        if (FontDialog) {
            fonts = FontDialog(value);
        } else {
            TFontDlgForm dialog(&parts_.Window);
            dialog.SetFontList(value);
            if (dialog.exec() == QDialog::Accepted)
                fonts = dialog.GetFontList();
        }
        if (fonts)
            value = *fonts;
        break;
    }
    default:
        break;
    }
}

// ---- the clipboard display ----

void TAssistPanels::ClipboardChanged()
{
    QLabel* panel = clipboardPanel_;
    // While the window is hidden a clipboard change is passed over, and the panel shows the state
    // as of the last change seen.
    if (!panel || !parts_.Window.isVisible())
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Text comes before an image, so a copy that offers both is shown as text.
    if (data && data->hasText()) {
        const QString text = data->text();
        // Plain text: a caption never takes markup from the clipboard, and a label without a field shows
        // its "&" as it is.
        panel->setTextFormat(Qt::PlainText);
        // The tip takes up to 255 characters while the caption is cut far shorter, so a long copy
        // does not stretch the panel.
        panel->setToolTip(text.left(255));
        panel->setText(BytesToQString(MakeDisplayText(QStringToBytes(text), 100)));
    } else if (data && data->hasImage()) {
        panel->setText(QStringLiteral("[") + Tr(Phrase("Bitmap")) + QStringLiteral("]"));
        panel->setToolTip(QString());
    } else {
        // Other kinds of data empty the panel, or it would go on showing text that is no longer on
        // the clipboard.
        panel->setText(QString());
        panel->setToolTip(QString());
    }
}

// ---- the hosts ----

bool TAssistPanels::HasTextDocument() const { return ActiveText() != nullptr; }

// The adapter is made for this one call around the text window active now, as in the four methods
// after it, so no window is held between calls.
std::string TAssistPanels::GetSelectedText() { return TTextWindowSnippetHost(ActiveText(), ScriptRunner).GetSelectedText(); }

int TAssistPanels::GetSelectionStart() { return TTextWindowSnippetHost(ActiveText(), ScriptRunner).GetSelectionStart(); }

void TAssistPanels::ReplaceSelection(const std::string& text)
{
    TTextWindowSnippetHost(ActiveText(), ScriptRunner).ReplaceSelection(text);
}

void TAssistPanels::SetSelectionStart(int start) { TTextWindowSnippetHost(ActiveText(), ScriptRunner).SetSelectionStart(start); }

void TAssistPanels::SetSelectionLength(int length)
{
    TTextWindowSnippetHost(ActiveText(), ScriptRunner).SetSelectionLength(length);
}

void TAssistPanels::RunScriptFile(const std::string& fileName, const std::string& engine)
{
    // Calling an empty function object would throw; without a runner the request is dropped.
    if (ScriptRunner)
        ScriptRunner(fileName, engine);
}

void TAssistPanels::InsertColor(const std::string& text)
{
    if (THTMLChildForm* doc = ActiveText()) {
        doc->InsertColor(text);
        // The click left the keyboard focus in the colour sheet; typing is to go on in the text.
        doc->TakeKeys();
    }
}

std::optional<TColor> TAssistPanels::ChooseColor(TColor initial)
{
    // A handler set from outside answers without a dialog; otherwise the initial colour is preset,
    // and a cancelled dialog gives no colour.
    if (ColorDialog)
        return ColorDialog(initial);
    QColorDialog dialog(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), &parts_.Window);
    dialog.setObjectName(QStringLiteral("ColorDlg"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QColor c = dialog.selectedColor();
    return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

std::optional<std::string> TAssistPanels::ChoosePaletteFile(const std::string& filter, const std::string& defaultExt)
{
    // The handler gets the filter alone; the default extension is used by the dialog only.
    if (PaletteDialog)
        return PaletteDialog(filter);
    QFileDialog dialog(&parts_.Window);
    dialog.setObjectName(QStringLiteral("OpenPalDlg"));
    dialog.setNameFilter(Q(filter));
    dialog.setDefaultSuffix(Q(defaultExt));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QStringToBytes(dialog.selectedFiles().front());
}

// A reference into the options, so what the caller adds or removes is changed there directly.
std::vector<std::string>& TAssistPanels::PaletteFiles() { return parts_.AutoOptions.PalFiles; }

bool TAssistPanels::InsertBeforeSelection(const std::string& text)
{
    THTMLChildForm* doc = ActiveText();
    if (!doc)
        return false;
    TTextWindowSnippetHost host(doc, ScriptRunner);
    // The selection is replaced by the text followed by what was selected: "x" before the
    // selection "abc" gives "xabc". With nothing selected only the text goes in. False tells the
    // caller that no text window was there.
    host.ReplaceSelection(text + host.GetSelectedText());
    doc->TakeKeys();
    return true;
}


// Just records the choice in the options; nothing is redrawn from here.
void TAssistPanels::HexNumbersChanged(bool on) { parts_.AutoOptions.Entities = on; }
