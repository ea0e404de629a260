/*
 * Builds the options dialog in code, fills its pages from the host's settings and collections, and
 * writes the widgets' state back when the dialog ends with result 1. RunOptionsDialog drives the
 * order: construct the form, load, run, store, then save the settings file. The static tables tie
 * check boxes and spin boxes to option members, so the page builders, LoadControls and
 * StoreControls must agree on the same rows and object names. The flag busy_ marks values set by
 * the program, so that change handlers do not take them for the user's edits. Some actions, such
 * as scans, file type registration and the plugin folder choice, take effect at once and are not
 * undone by Cancel.
 */
#include "opt_editor_form.h"
#include "color_button.h"
#include "options/base/file_type_commands.h"
#include "options/phpinfo_form.h"
#include "assist/dir2url/dir2url_collection.h"
#include "assist/phpfunc/php_func_collection.h"
#include "assist/webutil/web_func.h"
#include "editor/control/quillopane.h"
#include "integrations/plugins/plugin_system.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/file_profiles.h"
#include "settings/folders.h"
#include "settings/language_list.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "settings/ui/phrase_translator.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <set>

namespace optform {

// Settings and host texts are byte strings while widgets hold QString. Q and S are the two
// directions of that conversion, so text read from a widget goes through S before it is stored or
// compared with an option.
QString Q(const std::string& text) { return BytesToQString(text); }
std::string S(const QString& text) { return QStringToBytes(text); }

// Folds the ASCII letters A to Z and leaves other bytes as they are, so the result does not depend
// on the locale and bytes above 127 stay intact. "PHP_Zlib" becomes "php_zlib".
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Gives one entry per non-blank line. The trimmed copy serves the test alone, so a kept line
// retains its own leading and trailing spaces: "a", "   ", " b" yields "a" and " b".
std::vector<std::string> MemoLines(const QPlainTextEdit& memo)
{
    std::vector<std::string> lines;
    for (const QString& line : memo.toPlainText().split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines.push_back(S(line));
    return lines;
}

// The reverse of MemoLines, one entry a line. An entry that itself held a line break would come
// back as two entries, and an empty list gives an empty memo.
void SetMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines)
{
    QStringList text;
    for (const std::string& line : lines)
        text << Q(line);
    memo.setPlainText(text.join(u'\n'));
}

// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression. The names are more than labels: LoadControls and StoreControls find the spin
// boxes by them.
template <class W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* button = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    // A push button in a QDialog is auto-default unless told otherwise, and would then take Enter
    // while it has the focus. Turned off here, Enter stays with OK.
    button->setAutoDefault(false);
    return button;
}

// The range also limits what can be loaded: QSpinBox pulls a value outside it to the nearest
// bound, and that bound is what gets stored later.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high)
{
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(low, high);
    return spin;
}

// The buddy is what the "&" letter of the caption focuses, so the control must exist before its
// label is made.
QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy)
{
    auto* label = Named(new QLabel(QString::fromUtf8(caption), parent), name);
    label->setBuddy(buddy);
    return label;
}

// A tree used as a flat list: rows are top-level items without decoration, and handlers turn the
// current item into a row number with indexOfTopLevelItem.
QTreeWidget* ListView(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* view = Named(new QTreeWidget(parent), name);
    view->setRootIsDecorated(false);
    view->setHeaderLabels(columns);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    return view;
}

// The module name as the PHP page shows it: the text after its first "_".
std::string ShownModuleName(const std::string& module)
{
    // "php_zlib" gives "zlib" and "a_b_c" gives "b_c". A name without "_" is shown whole, and one
    // that ends at its first "_" gives an empty text, which OfferedModule refuses.
    const size_t bar = module.find('_');
    return bar == std::string::npos ? module : module.substr(bar + 1);
}

// The standard and engine modules are always there: they are not offered, by either name.
bool OfferedModule(const std::string& name, const std::string& shown)
{
    // The shown name is the tail of the full one, so searching the full name covers both. The
    // match is a substring in either letter case: "php_zend_x" is refused as well.
    const std::string lower = Lower(name);
    return !shown.empty() && lower.find("standard") == std::string::npos && lower.find("zend") == std::string::npos;
}

// Column of the plugin lists that holds the toolbar position as text. It is hidden on both lists
// and read by the sort in LoadPlugins.
constexpr int kOrderColumn = 3;
// Rank used for a row whose order text is not a number, so that it sorts behind rows with lower
// positions.
constexpr int kNoOrder = 2000;

} // namespace optform

using namespace optform;

// The order of the entries is also the order of the items in cbx_s_charset: LoadFonts uses an
// index into this vector directly as the index of the box.
const std::vector<TFontCharsetEntry>& FontCharsets()
{
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<TFontCharsetEntry> charsets{
        {"ANSI", 0},      {"Default", 1},   {"Symbol", 2},   {"MAC", 77},     {"SHIFTJIS", 128}, {"Hangeul", 129},
        {"Johab", 130},   {"GB2312", 134},  {"Chinese Big5", 136}, {"Greek", 161}, {"Turkish", 162}, {"Hebrew", 177},
        {"Arabic", 178},  {"Baltic", 186},  {"Russian", 204}, {"Thai", 222},   {"East Europe", 238}, {"OEM", 255}};
    return charsets;
}

// Maps a charset number from FontCharsets to the QFontDatabase writing system of the same script,
// returned as a plain int.
int FontCharsetWritingSystem(uint8_t charset)
{
    switch (charset) {
    case 2: return QFontDatabase::Symbol;
    case 128: return QFontDatabase::Japanese;
    // Both Korean charsets, 129 and 130, share one writing system.
    case 129:
    case 130: return QFontDatabase::Korean;
    case 134: return QFontDatabase::SimplifiedChinese;
    case 136: return QFontDatabase::TraditionalChinese;
    case 161: return QFontDatabase::Greek;
    case 177: return QFontDatabase::Hebrew;
    case 178: return QFontDatabase::Arabic;
    case 204: return QFontDatabase::Cyrillic;
    case 222: return QFontDatabase::Thai;
    // The charsets not named above land here, for example 0, 162, 186 and 238, as does a number
    // that FontCharsets does not hold.
    default: return QFontDatabase::Latin;
    }
}

namespace {

// One check box that stands for one bit of the Options word.
struct TBitCheck {
    const char* Name;
    const char* Caption;
    uint32_t Bit;
};

// Order matters: boxes are placed on their grid in the order of these rows. StoreControls builds
// the word from zero, so a bit survives storing only if a row here or kShowAllCharsBit sets it.
// BuildEditorPage picks the page from the bit.
const TBitCheck kBitChecks[] = {
    {"cb_printwrap", Phrase("&Wrap long lines"), 0x20},
    {"cb_print_linenos", Phrase("Line n&umbers"), 0x40},
    {"cb_printfilename", Phrase("&Title in header"), 0x80},
    {"cb_printdate", Phrase("D&ate in header"), 0x100},
    {"cb_printpagenos", Phrase("Page &numbers"), 0x200},
    {"cb_autoindent", Phrase("Au&toIndent"), 0x800},
    {"cb_lineno", Phrase("Line &Numbers in Gutter"), 0x1},
    {"cb_showwrapglyph", Phrase("&Mark wrapped Lines"), 0x200000},
    {"cb_wordselect", Phrase("&Word select"), 0x4000},
    {"cb_syntaxhighlight", Phrase("S&yntax highlight"), 0x10},
    {"cb_caretaftereol", Phrase("Cursor be&yond EOL"), 0x8000000},
    {"cb_blockoverwritecursor", Phrase("Block cursor for &Overwrite"), 0x100000},
    {"cb_showwrapcolumn", Phrase("Show &word-wrap column"), 0x20000},
    {"cb_usetabulators", Phrase("&Use Tabulators"), 0x800000},
    {"cb_ShowGutter", Phrase("Show G&utter"), 0x10000},
    {"cb_smartfill", Phrase("S&mart Fill"), 0x1000000},
    {"cb_showrightmargin", Phrase("Show righ&t margin"), 0x8000},
};
// Kept out of the table because its box serves two settings: StoreControls writes both this bit
// and ShowControlChars from it, while LoadControls reads ShowControlChars.
constexpr uint32_t kShowAllCharsBit = 0x4000000;

// One check box that stands for one bool option. The pointer to member lets the same row serve
// loading and storing without code for the single option.
struct TBoolCheck {
    int Page;
    const char* Name;
    const char* Caption;
    bool TManualOptions::*Option;
};

// Keys that are compared with TBoolCheck::Page to pick the rows of a page. The order of the tabs
// is set separately in BuildPages.
enum { pgGeneral, pgEditor, pgXML, pgBrowser, pgPHP, pgCVS };

// A row takes effect through the builder that asks for its page: General, Browser and CVS through
// AddPageChecks, while Editor, XML and PHP run loops of their own to spread the boxes over groups.
// A row with a new page key needs a builder that reads it.
const TBoolCheck kBoolChecks[] = {
    {pgEditor, "cb_wordwrap", Phrase("W&ord wrap"), &TManualOptions::WordWrap},
    {pgEditor, "cb_replaceentities", Phrase("Repl&ace special chars"), &TManualOptions::ReplaceEntities},
    {pgEditor, "cb_unixlinebreaks", Phrase("&Unix linebreaks"), &TManualOptions::UnixLineBreaks},
    {pgEditor, "cb_groupedundo", Phrase("Grouped U&ndo"), &TManualOptions::GroupedUndo},
    {pgEditor, "cb_showlinefocus", Phrase("Sh&ow line focus"), &TManualOptions::ShowFocusLine},
    {pgXML, "cb_entitiestoxml", Phrase("&Entities to XML"), &TManualOptions::EntitesToXML},
    {pgXML, "cb_xmltagcompletion", Phrase("XML tag c&ompletion"), &TManualOptions::XMLCompleteTags},
    {pgXML, "cb_taginspector", Phrase("&TagInspector && -helper"), &TManualOptions::HTMLTagInspector},
    {pgXML, "cb_xmlallowsingle", Phrase("XML empt&y tags"), &TManualOptions::XMLAllowSingles},
    {pgXML, "cb_xmlimgtags", Phrase("XM&L ImageTags"), &TManualOptions::XMLTag_img},
    {pgXML, "cb_xmlareatags", Phrase("XML A&rea Tags"), &TManualOptions::XMLTag_area},
    {pgXML, "cb_imageuseborder", Phrase("Bor&der"), &TManualOptions::Border},
    {pgXML, "cb_imageusealt", Phrase("&Alt"), &TManualOptions::Alt},
    {pgGeneral, "cb_maximizefirstdoc", Phrase("M&aximize first document"), &TManualOptions::MaximizeFirstDoc},
    {pgGeneral, "cb_checkoutsidechg", Phrase("Check for modifications by &other processes"), &TManualOptions::CheckChanges},
    {pgGeneral, "cb_reopenfiles", Phrase("&Reopen files on startup"), &TManualOptions::ReOpenFiles},
    {pgGeneral, "cb_languagedebug", Phrase("&Debug language file"), &TManualOptions::LogMode},
    {pgGeneral, "cb_opt_multilinetaskbar", Phrase("&Multiline taskbar"), &TManualOptions::MultiLineTaskbar},
    {pgBrowser, "cb_usepreviewie", Phrase("I&E-Preview"), &TManualOptions::UsePreviewIE},
    {pgBrowser, "cb_usepreviewmozilla", Phrase("&Mozilla-Preview"), &TManualOptions::UsePreviewMozilla},
    {pgBrowser, "cb_usetempfilepreview", Phrase("Previe&w through a temporary file"), &TManualOptions::TempFilePreview},
    {pgPHP, "cb_debuggershow", Phrase("Show &debugger"), &TManualOptions::Show},
    {pgCVS, "cb_opt_cvsintegration", Phrase("&Activate CVS integration"), &TManualOptions::Integration},
    {pgCVS, "cb_opt_cvsprotocol", Phrase("&Detailed protocol"), &TManualOptions::DetailedProtocol},
};

// Ties a spin box, found by its object name, to an int32_t option.
struct TSpinOption {
    const char* Name;
    int Low, High;
    int32_t TManualOptions::*Option;
};

// A name must match one that a page builder gave to a spin box: LoadControls and StoreControls use
// the result of findChild without a null test.
const TSpinOption kSpins[] = {
    {"ud_blockindentstepsize", 1, 100, &TManualOptions::IndentStep},
    {"ud_wordwrapcolumn", 0, 1000, &TManualOptions::WrapColumn},
    {"ud_tabsize", 1, 100, &TManualOptions::TabStop},
    {"ud_rightmargin", 0, 1000, &TManualOptions::RightMargin},
    {"se_thumbssize", 16, 150, &TManualOptions::Size},
    {"ud_debuggerport", 1, 30000, &TManualOptions::Port},
};

} // namespace

// Leaves the form built and translated but without values; LoadOptionsToDialog must run before it
// is shown. The choosers and the phpinfo step are held as callables that the buttons look up at
// click time, so replacing one changes what its buttons do.
TOptEditorForm::TOptEditorForm(TOptionsHost& host, QWidget* parent)
    : QDialog(parent), host_(host), options_(host.Options()), schemes_(std::make_unique<TSyntaxCollection>()),
      themes_(std::make_unique<TSyntaxThemesCollection>()), dir2url_(std::make_unique<TDir2URLCollection>())
{
    setObjectName(QStringLiteral("OptEditorForm"));
    setWindowTitle(QStringLiteral("Editor options"));
    RunPhpInfo = [](QWidget* parent, std::string& urls, TPhpInfo& result) { return ShowPhpInfoForm(parent, urls, result); };
    // The Qt dialogs return a null string on Cancel, which arrives as an empty text. The callers
    // take empty as "keep what is there".
    ChooseFolder = [this](const std::string& title, const std::string& folder) {
        return S(QFileDialog::getExistingDirectory(this, Q(Translator().Translate(title)), Q(folder)));
    };
    ChooseFile = [this](const std::string& title, const std::string& fileName) {
        return S(QFileDialog::getOpenFileName(this, Q(Translator().Translate(title)), Q(fileName)));
    };
    BuildPages();
    // Comes after BuildPages because the widgets must exist when the form is handed over for
    // translation. Rows added later by the Load methods are not part of that call.
    Phrases().TranslateForm(this);
}

// The schemes are members and die right after this body, while child widgets are deleted later by
// the QWidget base. This body is therefore the last place where a child can still be parted from
// them.
TOptEditorForm::~TOptEditorForm()
{
    // The sample must let go of the private schemes before they go.
    if (SampleMemo)
        SampleMemo->SetParser(1, nullptr);
}

// The box joins the page's layout only if the page already has one, so a builder creates the
// layout first. The order of the calls is then the order on the page.
QCheckBox* TOptEditorForm::AddCheck(QWidget* page, const char* name, const char* caption)
{
    auto* box = Named(new QCheckBox(QString::fromUtf8(caption), page), name);
    if (page->layout())
        page->layout()->addWidget(box);
    return box;
}

// Besides creating the boxes, this records them with their option in boolChecks_, the list that
// LoadControls and StoreControls walk. A box left out of it would show and be clicked but never
// reach its option.
void TOptEditorForm::AddPageChecks(QWidget* box, int page)
{
    for (const TBoolCheck& c : kBoolChecks)
        if (c.Page == page)
            boolChecks_.emplace_back(AddCheck(box, c.Name, c.Caption), c.Option);
}

void TOptEditorForm::BuildPages()
{
    PageControl = Named(new QTabWidget(this), "PageControl");
    PageControl->addTab(BuildGeneralPage(), QStringLiteral("&General"));
    PageControl->addTab(BuildEditorPage(), QStringLiteral("Ed&itor"));
    PageControl->addTab(BuildXMLPage(), QStringLiteral("&XML"));
    PageControl->addTab(BuildBrowserPage(), QStringLiteral("&Browser"));
    PageControl->addTab(BuildPHPPage(), QStringLiteral("P&HP"));
    PageControl->addTab(BuildCVSPage(), QStringLiteral("&CVS"));
    PageControl->addTab(BuildPluginsPage(), QStringLiteral("&Plugins"));
    PageControl->addTab(BuildProfilesPage(), QStringLiteral("File pro&files"));
    PageControl->addTab(BuildSyntaxPage(), QStringLiteral("&Syntax"));
    // Matched to the tabs by index, so the names must follow the addTab calls above: nine tabs,
    // nine names. A tab added without a name here would make the loop read past the array.
    static const char* const kTabNames[] = {"ts_general", "ts_editor", "ts_xml", "ts_browser", "ts_php",
                                            "ts_cvs", "ts_plugins", "ts_fileprofiles", "ts_syntax"};
    for (int i = 0; i < PageControl->count(); ++i)
        PageControl->widget(i)->setObjectName(QString::fromLatin1(kTabNames[i]));
    PageControl->setCurrentIndex(0);

    // Enter and Esc press them: their letters are left to the many boxes of the pages.
    btn_ok = Button(this, "btn_ok", "OK");
    btn_ok->setDefault(true);
    btn_cancel = Button(this, "btn_cancel", "Cancel");
    // The result codes matter to RunOptionsDialog: 1 stores the options, while 2, like the 0 that
    // QDialog returns for Esc, leaves them alone.
    connect(btn_ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(btn_cancel, &QPushButton::clicked, this, [this] { done(2); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
}

// The combo boxes are created empty here. LoadLanguages, LoadProfiles and LoadOptionsToDialog fill
// them.
QWidget* TOptEditorForm::BuildGeneralPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    AddPageChecks(page, pgGeneral);
    auto* manuals = Named(new QGroupBox(QStringLiteral("Manuals"), page), "gb_manuals");
    auto* form = new QFormLayout(manuals);
    ep_doku_html = Named(new QLineEdit(manuals), "ep_doku_html");
    ep_doku_php = Named(new QLineEdit(manuals), "ep_doku_php");
    // Builds one row of label, field and browse button. The helper captures by reference because
    // it runs here and now, but the click handler outlives it and so copies the pointers. The
    // title must stay alive as long as the dialog, as a literal does.
    auto addManual = [&](QLineEdit* edit, const char* name, const char* title, const char* caption) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        QPushButton* browse = Button(manuals, name, "...");
        row->addWidget(browse);
        // The label's name is derived from the button's: "btn_doku_html" gives
        // "lbl_btn_doku_html".
        form->addRow(Label(manuals, (std::string("lbl_") + name).c_str(), caption, edit), row);
        connect(browse, &QPushButton::clicked, this, [this, edit, title] {
            std::string current = S(edit->text());
            // With no manual set, the chooser starts in the program folder.
            if (current.empty())
                current = host_.ProgramFolder();
            const std::string chosen = ChooseFile(title, current);
            if (!chosen.empty())
                edit->setText(Q(chosen));
        });
    };
    addManual(ep_doku_html, "btn_doku_html", Phrase("HTML-Help"), "HTML-H&elp");
    addManual(ep_doku_php, "btn_doku_php", Phrase("PHP-Manual"), "PHP-Ma&nual");
    layout->addWidget(manuals);

    auto* boxes = new QFormLayout;
    cbx_languages = Named(new QComboBox(page), "cbx_languages");
    cbx_toolbarstyle = Named(new QComboBox(page), "cbx_toolbarstyle");
    cbx_stdfileprof = Named(new QComboBox(page), "cbx_stdfileprof");
    cbx_unknownfileprof = Named(new QComboBox(page), "cbx_unknownfileprof");
    boxes->addRow(Label(page, "lbl_languages", "&Language", cbx_languages), cbx_languages);
    boxes->addRow(Label(page, "lbl_toolbarstyle", "&Toolbar style", cbx_toolbarstyle), cbx_toolbarstyle);
    boxes->addRow(Label(page, "lbl_stdfileprof", "Blan&k", cbx_stdfileprof), cbx_stdfileprof);
    boxes->addRow(Label(page, "lbl_unknownfileprof", "&Unknown", cbx_unknownfileprof), cbx_unknownfileprof);
    layout->addLayout(boxes);
    layout->addStretch();
    return page;
}

QWidget* TOptEditorForm::BuildEditorPage()
{
    // Pages of their own: on one page its many boxes would leave no letter for a mnemonic each.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* pages = Named(new QTabWidget(page), "EditorPages");
    layout->addWidget(pages);
    // Returns the grid rather than the page, since the boxes need both: grid->parentWidget() leads
    // back to the page that must be their parent.
    auto makePage = [&](const char* name, const char* caption) {
        auto* sub = Named(new QWidget, name);
        auto* grid = new QGridLayout(sub);
        pages->addTab(sub, QString::fromUtf8(caption));
        return grid;
    };
    QGridLayout* editing = makePage("ts_editing", "&Editing");
    QGridLayout* textLayout = makePage("ts_layout", "&Layout");
    QGridLayout* display = makePage("ts_display", "&Display");
    QGridLayout* printing = makePage("ts_printing", "P&rinting");
    // Check boxes two a row, from the top.
    auto place = [](QGridLayout* grid, QWidget* box) {
        // The number of items already in the grid gives the next cell: with four boxes placed, the
        // fifth goes to row 2, column 0. This holds only while the grid has nothing but
        // single-cell boxes, so other content is added after the last call.
        const int n = grid->count();
        grid->addWidget(box, n / 2, n % 2);
    };
    // The three masks sort the bits of kBitChecks onto pages. A bit in none of them, such as 0x10,
    // falls through to the display page, so a new row needs a mask entry if it belongs elsewhere.
    constexpr uint32_t kPrintBits = 0x20 | 0x40 | 0x80 | 0x100 | 0x200;
    constexpr uint32_t kEditingBits = 0x800 | 0x4000 | 0x8000000 | 0x100000 | 0x1000000;
    constexpr uint32_t kLayoutBits = 0x800000;
    auto pageOf = [&](uint32_t bit) {
        return (bit & kPrintBits) ? printing : (bit & kEditingBits) ? editing : (bit & kLayoutBits) ? textLayout : display;
    };
    for (const TBitCheck& c : kBitChecks) {
        QGridLayout* grid = pageOf(c.Bit);
        auto* box = Named(new QCheckBox(QString::fromUtf8(c.Caption), grid->parentWidget()), c.Name);
        place(grid, box);
        bitChecks_.emplace_back(box, c.Bit);
    }
    cb_showallchars = Named(new QCheckBox(QStringLiteral("Show &all Chars"), display->parentWidget()), "cb_showallchars");
    place(display, cb_showallchars);
    for (const TBoolCheck& c : kBoolChecks)
        if (c.Page == pgEditor) {
            // The bool rows carry no bit to sort by, so the option itself picks the page: the line
            // focus goes to display, the word wrap to layout, the remaining editor options to
            // editing.
            QGridLayout* grid = c.Option == &TManualOptions::ShowFocusLine ? display
                                : c.Option == &TManualOptions::WordWrap   ? textLayout
                                                                          : editing;
            auto* box = Named(new QCheckBox(QString::fromUtf8(c.Caption), grid->parentWidget()), c.Name);
            place(grid, box);
            boolChecks_.emplace_back(box, c.Option);
            if (c.Option == &TManualOptions::WordWrap)
                cb_wordwrap = box;
        }

    QWidget* layoutPage = textLayout->parentWidget();
    auto* numbers = new QFormLayout;
    cbx_syntaxfonts = Named(new QComboBox(layoutPage), "cbx_syntaxfonts");
    cbx_s_fontsize = Named(new QComboBox(layoutPage), "cbx_s_fontsize");
    // Sizes outside the list can be typed, which is why StoreControls checks the text before it
    // takes it.
    cbx_s_fontsize->setEditable(true);
    for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20})
        cbx_s_fontsize->addItem(QString::number(size));
    cbx_s_charset = Named(new QComboBox(layoutPage), "cbx_s_charset");
    // The charset number travels as item data, and StoreControls reads it from there. The items
    // must keep the order of FontCharsets for the index that LoadFonts computes.
    for (const TFontCharsetEntry& c : FontCharsets())
        cbx_s_charset->addItem(QString::fromLatin1(c.Name), int(c.Charset));
    numbers->addRow(Label(layoutPage, "lbl_font", "Fo&nt", cbx_syntaxfonts), cbx_syntaxfonts);
    numbers->addRow(Label(layoutPage, "lbl_fontsize", "Si&ze", cbx_s_fontsize), cbx_s_fontsize);
    numbers->addRow(Label(layoutPage, "lbl_charset", "Ch&aracter set", cbx_s_charset), cbx_s_charset);
    ud_tabsize = Spin(layoutPage, "ud_tabsize", 1, 100);
    ud_blockindentstepsize = Spin(layoutPage, "ud_blockindentstepsize", 1, 100);
    ud_wordwrapcolumn = Spin(layoutPage, "ud_wordwrapcolumn", 0, 1000);
    ud_rightmargin = Spin(layoutPage, "ud_rightmargin", 0, 1000);
    numbers->addRow(Label(layoutPage, "lbl_tabsize", "&Tab size", ud_tabsize), ud_tabsize);
    numbers->addRow(Label(layoutPage, "lbl_indent", "Bloc&k indent", ud_blockindentstepsize), ud_blockindentstepsize);
    numbers->addRow(Label(layoutPage, "lbl_wrapcolumn", "Word &wrap column", ud_wordwrapcolumn), ud_wordwrapcolumn);
    numbers->addRow(Label(layoutPage, "lbl_rightmargin", "Right &margin", ud_rightmargin), ud_rightmargin);
    // Put below the check boxes and across both columns. Two boxes fill row 0 of this grid, so
    // rowCount() is 1 and the form lands in row 1. It must follow the last box, as it would count
    // as a cell in place.
    textLayout->addLayout(numbers, textLayout->rowCount(), 0, 1, 2);
    // The empty row below the content takes the spare height, which keeps the controls together at
    // the top.
    for (QGridLayout* grid : {editing, textLayout, display, printing})
        grid->setRowStretch(grid->rowCount(), 1);

    // Connected after the boxes got their fixed items, because adding the first item to a combo
    // box selects it and would already run the handler.
    connect(cbx_syntaxfonts, &QComboBox::currentIndexChanged, this, [this] { FontNameChange(); });
    connect(cbx_s_fontsize, &QComboBox::currentTextChanged, this, [this] { FontSizeChange(); });
    connect(cbx_s_charset, &QComboBox::currentIndexChanged, this, [this] { FontCharsetChange(); });
    return page;
}

QWidget* TOptEditorForm::BuildXMLPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The XML rows are split over two loops: these go straight onto the page, Border and Alt into
    // the image group below. The two conditions must stay complementary, or a row gets two boxes
    // or none.
    for (const TBoolCheck& c : kBoolChecks)
        if (c.Page == pgXML && c.Option != &TManualOptions::Border && c.Option != &TManualOptions::Alt)
            boolChecks_.emplace_back(AddCheck(page, c.Name, c.Caption), c.Option);
    tb_xmltagcompletion = Named(new QSlider(Qt::Horizontal, page), "tb_xmltagcompletion");
    // Three positions, 0 to 2, from gentle to aggressive. The position itself is the stored
    // XMLCompleteTagsMode.
    tb_xmltagcompletion->setRange(0, 2);
    tb_xmltagcompletion->setPageStep(1);
    auto* mode = new QHBoxLayout;
    mode->addWidget(Named(new QLabel(QStringLiteral("gently"), page), "lbl_gently"));
    mode->addWidget(tb_xmltagcompletion, 1);
    mode->addWidget(Named(new QLabel(QStringLiteral("aggressive"), page), "lbl_aggressive"));
    layout->addLayout(mode);
    auto* tags = Named(new QGroupBox(QStringLiteral("Empty Tags"), page), "gb_etags");
    memo_etags = Named(new QPlainTextEdit(tags), "memo_etags");
    (new QVBoxLayout(tags))->addWidget(memo_etags);
    layout->addWidget(tags);
    auto* images = Named(new QGroupBox(QStringLiteral("I&mage tags"), page), "gb_imagetags");
    auto* imageLayout = new QVBoxLayout(images);
    for (const TBoolCheck& c : kBoolChecks)
        if (c.Page == pgXML && (c.Option == &TManualOptions::Border || c.Option == &TManualOptions::Alt))
            boolChecks_.emplace_back(AddCheck(images, c.Name, c.Caption), c.Option);
    // The two buttons exclude each other because they share a parent. "Filename" stands for
    // AltValue 1, and other values load as "Empty".
    rb_imagealtmode1 = Named(new QRadioButton(QStringLiteral("Empty"), images), "rb_imagealtmode1");
    rb_imagealtmode2 = Named(new QRadioButton(QStringLiteral("Filename"), images), "rb_imagealtmode2");
    imageLayout->addWidget(rb_imagealtmode1);
    imageLayout->addWidget(rb_imagealtmode2);
    layout->addWidget(images);
    return page;
}

QWidget* TOptEditorForm::BuildBrowserPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    AddPageChecks(page, pgBrowser);
    se_thumbssize = Spin(page, "se_thumbssize", 16, 150);
    auto* thumbs = new QFormLayout;
    thumbs->addRow(Label(page, "lbl_thumbssize", "&Thumbnail size", se_thumbssize), se_thumbssize);
    layout->addLayout(thumbs);
    auto* com = new QHBoxLayout;
    for (auto [name, caption] : {std::pair{"btn_moz_register", "Register Mozilla"},
                                 std::pair{"btn_moz_unregister", "Unregister Mozilla"}}) {
        QPushButton* button = Button(page, name, caption);
        button->setEnabled(false);
        button->setToolTip(QStringLiteral("Browser controls are not registered on this system."));
        com->addWidget(button);
    }
    layout->addLayout(com);

    auto* map = Named(new QGroupBox(QStringLiteral("Local Directory to URL"), page), "gb_dir2url");
    auto* mapLayout = new QVBoxLayout(map);
    // The column order is fixed by Dir2URLFieldEdited, which writes directory, URL and server
    // directory to columns 0, 1 and 2. The address has no column and shows only in cbx_ip.
    lv_dir2url = ListView(map, "lv_dir2url", {QStringLiteral("Local directory"), QStringLiteral("URL"),
                                             QStringLiteral("Server directory")});
    mapLayout->addWidget(lv_dir2url);
    auto* fields = new QFormLayout;
    Edit_Localdir = Named(new QLineEdit(map), "Edit_Localdir");
    Edit_URLto = Named(new QLineEdit(map), "Edit_URLto");
    Edit_serverdir = Named(new QLineEdit(map), "Edit_serverdir");
    cbx_ip = Named(new QComboBox(map), "cbx_ip");
    cbx_ip->setEditable(true);
    // Pressing Enter must not add the typed text to the list; FillIPBox and btn_ipClick supply the
    // items.
    cbx_ip->setInsertPolicy(QComboBox::NoInsert);
    btn_localdir = Button(map, "btn_localdir", "...");
    btn_ip = Button(map, "btn_ip", "IP");
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(Edit_Localdir, 1);
    dirRow->addWidget(btn_localdir);
    auto* ipRow = new QHBoxLayout;
    ipRow->addWidget(cbx_ip, 1);
    ipRow->addWidget(btn_ip);
    fields->addRow(Label(map, "lbl_localdir", "&Local directory", Edit_Localdir), dirRow);
    fields->addRow(Label(map, "lbl_urlto", "U&RL", Edit_URLto), Edit_URLto);
    fields->addRow(Label(map, "lbl_serverdir", "Server direct&ory", Edit_serverdir), Edit_serverdir);
    fields->addRow(Label(map, "lbl_ip", "Ser&ver address", cbx_ip), ipRow);
    mapLayout->addLayout(fields);
    auto* mapButtons = new QHBoxLayout;
    btn_dir2url_add = Button(map, "btn_dir2url_add", "&Add");
    btn_dir2url_delete = Button(map, "btn_dir2url_delete", "&Delete");
    mapButtons->addWidget(btn_dir2url_add);
    mapButtons->addWidget(btn_dir2url_delete);
    mapButtons->addStretch();
    mapLayout->addLayout(mapButtons);
    layout->addWidget(map);

    connect(lv_dir2url, &QTreeWidget::currentItemChanged, this, [this] { ShowDir2URLEntry(); });
    connect(btn_dir2url_add, &QPushButton::clicked, this, [this] { btn_dir2url_addClick(); });
    connect(btn_dir2url_delete, &QPushButton::clicked, this, [this] { btn_dir2url_deleteClick(); });
    connect(btn_ip, &QPushButton::clicked, this, [this] { btn_ipClick(); });
    // textEdited fires for typing but not for setText, so filling the fields from ShowDir2URLEntry
    // does not come back as an edit. The combo box below has currentTextChanged, which does fire
    // for program changes, hence the signal blockers and busy_.
    for (QLineEdit* edit : {Edit_Localdir, Edit_URLto, Edit_serverdir})
        connect(edit, &QLineEdit::textEdited, this, [this] { Dir2URLFieldEdited(); });
    connect(cbx_ip, &QComboBox::currentTextChanged, this, [this] { Dir2URLFieldEdited(); });
    connect(btn_localdir, &QPushButton::clicked, this, [this] {
        const std::string chosen = ChooseFolder(Phrase("Local directory"), S(Edit_Localdir->text()));
        if (!chosen.empty()) {
            Edit_Localdir->setText(Q(chosen));
            // setText emits no textEdited, so the entry has to be updated by hand after a folder
            // was chosen.
            Dir2URLFieldEdited();
        }
    });
    return page;
}

QWidget* TOptEditorForm::BuildPHPPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    cb_phpversion = Named(new QComboBox(page), "cb_phpversion");
    auto* version = new QFormLayout;
    version->addRow(Label(page, "lbl_phpversion", "PHP &version", cb_phpversion), cb_phpversion);
    layout->addLayout(version);
    auto* modules = Named(new QGroupBox(QStringLiteral("PHP 4 Modules"), page), "gb_php4mod");
    auto* modulesLayout = new QVBoxLayout(modules);
    lv_php4mod = Named(new QListWidget(modules), "lv_php4mod");
    modulesLayout->addWidget(lv_php4mod);
    auto* moduleButtons = new QHBoxLayout;
    QPushButton* all = Button(modules, "btn_php_all", "&All");
    QPushButton* none = Button(modules, "btn_php_none", "&None");
    btn_phpinfo = Button(modules, "btn_phpinfo", "phpinf&o()");
    QPushButton* activePHP = Button(modules, "btnRegisterActivePHP", "Register ActivePHP");
    activePHP->setEnabled(false);
    activePHP->setToolTip(QStringLiteral("Scripting engines are not registered on this system."));
    for (QPushButton* b : {all, none, btn_phpinfo, activePHP})
        moduleButtons->addWidget(b);
    modulesLayout->addLayout(moduleButtons);
    layout->addWidget(modules);
    // Changes only the ticks in the list; the options follow in StorePHP. The lambda is copied
    // into both click handlers, so it holds nothing but this.
    auto checkAll = [this](bool on) {
        for (int i = 0; i < lv_php4mod->count(); ++i)
            lv_php4mod->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(all, &QPushButton::clicked, this, [checkAll] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [checkAll] { checkAll(false); });
    connect(btn_phpinfo, &QPushButton::clicked, this, [this] { btn_phpinfoClick(); });

    auto* helps = Named(new QGroupBox(QStringLiteral("Helps"), page), "gb_phphelps");
    auto* helpsLayout = new QVBoxLayout(helps);
    memo_phphelps = Named(new QPlainTextEdit(helps), "memo_phphelps");
    helpsLayout->addWidget(memo_phphelps);
    helpsLayout->addWidget(
        Named(new QLabel(QStringLiteral("The Application replaces %f with the PHP function name."), helps), "lbl_phphelps"));
    layout->addWidget(helps);

    auto* debugger = Named(new QGroupBox(QStringLiteral("Debugger"), page), "gb_debugger");
    auto* debuggerLayout = new QFormLayout(debugger);
    // The debugger boxes go in as rows of a form layout, so they are made here instead of through
    // AddPageChecks, and must be entered in boolChecks_ by hand.
    for (const TBoolCheck& c : kBoolChecks)
        if (c.Page == pgPHP) {
            auto* box = Named(new QCheckBox(QString::fromUtf8(c.Caption), debugger), c.Name);
            debuggerLayout->addRow(box);
            boolChecks_.emplace_back(box, c.Option);
        }
    ud_debuggerport = Spin(debugger, "ud_debuggerport", 1, 30000);
    Edit_debuggeraddr = Named(new QLineEdit(debugger), "Edit_debuggeraddr");
    memo_allowedpeers = Named(new QPlainTextEdit(debugger), "memo_allowedpeers");
    memo_allowedpeers->setMaximumHeight(60);
    debuggerLayout->addRow(Label(debugger, "lbl_debuggerport", "Po&rt", ud_debuggerport), ud_debuggerport);
    debuggerLayout->addRow(Label(debugger, "lbl_debuggeraddr", "&Listen on address", Edit_debuggeraddr), Edit_debuggeraddr);
    debuggerLayout->addRow(Label(debugger, "lbl_allowedpeers", "Allo&wed peers", memo_allowedpeers), memo_allowedpeers);
    layout->addWidget(debugger);
    return page;
}

QWidget* TOptEditorForm::BuildCVSPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    AddPageChecks(page, pgCVS);
    EditCVSexe = Named(new QLineEdit(page), "EditCVSexe");
    QPushButton* browse = Button(page, "btn_cvsexe", "...");
    auto* row = new QHBoxLayout;
    row->addWidget(Label(page, "lbl_cvsexe", "CVS &Executable", EditCVSexe));
    row->addWidget(EditCVSexe, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] {
        // The chooser starts at the present path, and Cancel leaves the field unchanged.
        const std::string chosen = ChooseFile(Phrase("cvs"), S(EditCVSexe->text()));
        if (!chosen.empty())
            EditCVSexe->setText(Q(chosen));
    });
    return page;
}

QWidget* TOptEditorForm::BuildPluginsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    ep_PluginPath = Named(new QLineEdit(page), "ep_PluginPath");
    // Read-only so that the path changes through the button alone, whose handler also tells the
    // host. A typed path would skip that step.
    ep_PluginPath->setReadOnly(true);
    QPushButton* browse = Button(page, "btn_pluginpath", "...");
    auto* row = new QHBoxLayout;
    row->addWidget(Label(page, "lbl_pluginpath", "P&lugin path", ep_PluginPath));
    row->addWidget(ep_PluginPath, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    const QStringList columns{QStringLiteral("Name"), QStringLiteral("Package"), QStringLiteral("DLL"), QStringLiteral("Order")};
    lv_toolbar = ListView(page, "lv_toolbar", columns);
    lv_installed = ListView(page, "lv_installed", columns);
    // The position is bookkeeping for the sort and is not meant to be read by the user.
    lv_toolbar->setColumnHidden(kOrderColumn, true);
    lv_installed->setColumnHidden(kOrderColumn, true);
    btn_plugin_add = Button(page, "btn_plugin_add", "<< &Add");
    btn_plugin_remove = Button(page, "btn_plugin_remove", "&Remove >>");
    QPushButton* scan = Button(page, "btn_scanplugins", "Sca&n for Plugins");
    auto* lists = new QHBoxLayout;
    auto* toolbarBox = new QVBoxLayout;
    toolbarBox->addWidget(Named(new QLabel(QStringLiteral("Toolbar"), page), "lbl_toolbar"));
    toolbarBox->addWidget(lv_toolbar);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btn_plugin_add);
    middle->addWidget(btn_plugin_remove);
    middle->addStretch();
    auto* installedBox = new QVBoxLayout;
    installedBox->addWidget(Named(new QLabel(QStringLiteral("Installed"), page), "lbl_installed"));
    installedBox->addWidget(lv_installed);
    lists->addLayout(toolbarBox, 1);
    lists->addLayout(middle);
    lists->addLayout(installedBox, 1);
    layout->addLayout(lists);
    layout->addWidget(scan, 0, Qt::AlignLeft);
    connect(btn_plugin_add, &QPushButton::clicked, this, [this] { btn_plugin_addClick(); });
    connect(btn_plugin_remove, &QPushButton::clicked, this, [this] { btn_plugin_removeClick(); });
    connect(scan, &QPushButton::clicked, this, [this] { ScanPluginsClick(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const std::string chosen = ChooseFolder(Phrase("Where are your plugin files?"), S(ep_PluginPath->text()));
        if (chosen.empty())
            return;
        ep_PluginPath->setText(Q(chosen));
        // The host hears of the new folder at once, while options_.Path receives it from
        // StoreControls when the dialog is confirmed.
        host_.PluginFolderChosen(chosen);
    });
    return page;
}

QWidget* TOptEditorForm::BuildProfilesPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    ListViewFileProfiles = Named(new QListWidget(page), "ListViewFileProfiles");
    lv_profiledetails = ListView(page, "lv_profiledetails", {QString(), QString()});
    // The two columns are a label and its value, filled by ShowProfileDetails, so they need no
    // headings.
    lv_profiledetails->setHeaderHidden(true);
    auto* left = new QVBoxLayout;
    left->addWidget(ListViewFileProfiles, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* scan = Button(page, "btn_scanprofiles", "Sc&an");
    QPushButton* reg = Button(page, "Btn_RegisterFileTypes", "&Register filetypes");
    buttons->addWidget(scan);
    buttons->addWidget(reg);
    left->addLayout(buttons);
    layout->addLayout(left, 1);
    layout->addWidget(lv_profiledetails, 1);
    connect(ListViewFileProfiles, &QListWidget::currentRowChanged, this, [this] { ShowProfileDetails(); });
    connect(scan, &QPushButton::clicked, this, [this] { ScanProfilesClick(); });
    // Works from the ticks as they stand in the list, not from the stored Active flags, and does
    // not wait for OK.
    connect(reg, &QPushButton::clicked, this, [this] {
        // The pointers lead into the host's collection, which must not change until the
        // registration call has returned.
        std::vector<const TFileProfile*> ticked;
        TFileProfileCollection& profiles = host_.Profiles();
        // In row order: where two ticked profiles list one extension, the upper row's claim wins.
        for (int i = 0; i < ListViewFileProfiles->count() && i < profiles.Count(); ++i)
            if (ListViewFileProfiles->item(i)->checkState() == Qt::Checked)
                ticked.push_back(&profiles.GetItem(i).Profile());
        RegisterTickedFileTypes(ticked, host_.LibraryFolder());
    });
    return page;
}

// ---- loading ----

void TOptEditorForm::LoadOptionsToDialog()
{
    // Filling the widgets fires their change signals, and handlers such as Dir2URLFieldEdited
    // return early while this is set. It stays on for the whole load; ShowDir2URLEntry restores
    // the value it found instead of clearing it.
    busy_ = true;
    LoadControls();
    LoadSyntaxPage();
    LoadFonts();
    LoadPHPVersions();
    LoadDir2URL();
    LoadModules();
    cbx_toolbarstyle->clear();
    for (const std::string& theme : host_.ToolbarThemes())
        cbx_toolbarstyle->addItem(Q(theme));
    // A theme that the host does not offer gives index -1, so the box selects nothing.
    cbx_toolbarstyle->setCurrentIndex(cbx_toolbarstyle->findText(Q(options_.ToolbarTheme)));
    LoadProfiles();
    LoadPlugins();
    LoadLanguages();
    busy_ = false;
}

void TOptEditorForm::LoadControls()
{
    // The word is tested as unsigned, bit by bit: a word of 0x60 ticks "cb_printwrap" (0x20) and
    // "cb_print_linenos" (0x40) and clears the other boxes of the table.
    for (auto [box, bit] : bitChecks_)
        box->setChecked((uint32_t(options_.Options) & bit) != 0);
    for (auto [box, option] : boolChecks_)
        box->setChecked(options_.*option);
    // Read from its own option and not from the bit in the Options word, although StoreControls
    // writes both.
    cb_showallchars->setChecked(options_.ShowControlChars);
    // A value outside the range of its box is pulled to the nearest bound: a stored port of 40000
    // shows as 30000, and OK stores 30000.
    for (const TSpinOption& s : kSpins)
        findChild<QSpinBox*>(QString::fromLatin1(s.Name))->setValue(options_.*s.Option);
    tb_xmltagcompletion->setValue(options_.XMLCompleteTagsMode);
    SetMemoLines(*memo_etags, options_.XMLSingleTags);
    (options_.AltValue == 1 ? rb_imagealtmode2 : rb_imagealtmode1)->setChecked(true);
    ep_doku_html->setText(Q(options_.HTMLDoc));
    ep_doku_php->setText(Q(options_.PHPDoc));
    SetMemoLines(*memo_phphelps, options_.Helps);
    Edit_debuggeraddr->setText(Q(options_.Addr));
    SetMemoLines(*memo_allowedpeers, options_.AllowedPeers);
    EditCVSexe->setText(Q(options_.Executable));
    ep_PluginPath->setText(Q(options_.Path));
}

void TOptEditorForm::LoadFonts()
{
    QStringList families = QFontDatabase::families();
    families.sort();
    cbx_syntaxfonts->clear();
    cbx_syntaxfonts->addItems(families);
    // An absent font selects nothing; the option keeps its name.
    cbx_syntaxfonts->setCurrentIndex(cbx_syntaxfonts->findText(Q(options_.FontName)));
    // The index in FontCharsets is also the index in the box. An unknown charset leaves -1,
    // nothing is selected, and StoreControls then keeps the old number.
    int charset = -1;
    for (size_t i = 0; i < FontCharsets().size(); ++i)
        if (FontCharsets()[i].Charset == options_.FontCharset)
            charset = int(i);
    cbx_s_charset->setCurrentIndex(charset);
    // The box is editable, so a size that is not in its list, such as 15, still shows as text.
    cbx_s_fontsize->setCurrentText(QString::number(options_.FontSize));
}

void TOptEditorForm::LoadPHPVersions()
{
    cb_phpversion->clear();
    TPHPVersionCollection& versions = host_.PHPVersions();
    // A stored version that the list does not hold leaves the first entry selected, and OK then
    // stores the number of that entry.
    int selected = 0;
    for (int i = 0; i < versions.Count(); ++i) {
        const TPHPVersionCollectionItem& v = versions.GetItem(i);
        // The number kept as item data is what StorePHP stores and what SelectFoundVersion
        // searches for.
        cb_phpversion->addItem(Q(v.Caption), v.No);
        if (v.No == options_.Version && selected == 0)
            selected = i;
    }
    // With an empty list nothing is selected, and StorePHP then leaves the version unchanged.
    cb_phpversion->setCurrentIndex(versions.Count() ? selected : -1);
}

void TOptEditorForm::LoadDir2URL()
{
    // The form edits its own copy of the map, read fresh from the file; edits reach the disk only
    // through StoreDir2URL. Loading again drops what was not stored.
    dir2url_->Clear();
    dir2urlDamaged_ = false;
    const std::string file = host_.ConfigFolder() + TDir2URLCollection::kFileName;
    try {
        // A missing file is the normal first state and leaves the list empty. The error_code form
        // of exists does not throw for a path that cannot be examined.
        if (std::error_code e; std::filesystem::exists(file, e))
            dir2url_->LoadFromFile(file);
        // Must come before the rows are made: from then on row i of the list is entry i of the
        // collection. The list is not sorted again while it is edited, so changing a URL does not
        // move its row.
        dir2url_->SortByURL();
    } catch (const std::exception& e) {
        // Saving the empty list would replace the user's file: the editor stays off instead.
        dir2url_->Clear();
        // Beyond the disabled widgets, this flag also stops the add and delete handlers and keeps
        // StoreDir2URL from writing.
        dir2urlDamaged_ = true;
        Dialogs().MessageDlgFmt("The directory-to-URL map \"%s\" could not be read, so it cannot be edited: %s",
                                {file, std::string(e.what())}, mtError, Btn(mbOK), 0);
    }
    lv_dir2url->clear();
    for (int i = 0; i < dir2url_->Count(); ++i) {
        const TDir2URLCollectionItem& entry = dir2url_->Items(i);
        new QTreeWidgetItem(lv_dir2url, {Q(entry.Directory), Q(entry.URL), Q(entry.ServerPath)});
    }
    // Set both ways, so a later load that succeeds turns the controls on again.
    for (QWidget* w : std::initializer_list<QWidget*>{lv_dir2url, btn_dir2url_add, btn_dir2url_delete})
        w->setEnabled(!dir2urlDamaged_);
    FillIPBox();
    ShowDir2URLEntry();
}

// Offers the distinct addresses of the map, in the order of their first entry, and keeps the text
// that the box showed.
void TOptEditorForm::FillIPBox()
{
    const QString present = cbx_ip->currentText();
    // Clearing the box changes its text and would run Dir2URLFieldEdited, which writes the text of
    // the box into the current entry.
    const QSignalBlocker quiet(cbx_ip);
    cbx_ip->clear();
    std::set<std::string> seen;
    // insert().second is true only for an address not seen before, so an address shared by several
    // entries is listed once.
    for (int i = 0; i < dir2url_->Count(); ++i)
        if (const std::string& ip = dir2url_->Items(i).IP; !ip.empty() && seen.insert(ip).second)
            cbx_ip->addItem(Q(ip));
    cbx_ip->setCurrentText(present);
}

// Copies the current entry into the fields. Without a usable row the fields are emptied and
// disabled, so there is nothing to type into that belongs to no entry.
void TOptEditorForm::ShowDir2URLEntry()
{
    const int row = lv_dir2url->currentItem() ? lv_dir2url->indexOfTopLevelItem(lv_dir2url->currentItem()) : -1;
    const bool on = row >= 0 && row < dir2url_->Count() && !dir2urlDamaged_;
    // The method also runs inside LoadOptionsToDialog, where busy_ is already set. Restoring the
    // old value instead of clearing the flag keeps the rest of that load quiet.
    const bool wasBusy = busy_;
    busy_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{Edit_Localdir, Edit_URLto, Edit_serverdir, cbx_ip, btn_localdir, btn_ip})
        w->setEnabled(on);
    const TDir2URLCollectionItem* entry = on ? &dir2url_->Items(row) : nullptr;
    Edit_Localdir->setText(entry ? Q(entry->Directory) : QString());
    Edit_URLto->setText(entry ? Q(entry->URL) : QString());
    Edit_serverdir->setText(entry ? Q(entry->ServerPath) : QString());
    {
        const QSignalBlocker quiet(cbx_ip);
        cbx_ip->setCurrentText(entry ? Q(entry->IP) : QString());
    }
    busy_ = wasBusy;
}

// A change in one field writes all four back to the entry, so the fields must already show the
// current entry when the user edits them; ShowDir2URLEntry sees to that at each change of row.
void TOptEditorForm::Dir2URLFieldEdited()
{
    // Stops the program's own changes to the fields from being written into an entry.
    if (busy_)
        return;
    QTreeWidgetItem* item = lv_dir2url->currentItem();
    const int row = item ? lv_dir2url->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= dir2url_->Count())
        return;
    TDir2URLCollectionItem& entry = dir2url_->Items(row);
    entry.Directory = S(Edit_Localdir->text());
    entry.URL = S(Edit_URLto->text());
    entry.ServerPath = S(Edit_serverdir->text());
    entry.IP = cbx_ip->currentText().isEmpty() ? "127.0.0.1" : S(cbx_ip->currentText());
    // The row is updated in place. It keeps its position, and with it the match between row and
    // entry.
    item->setText(0, Q(entry.Directory));
    item->setText(1, Q(entry.URL));
    item->setText(2, Q(entry.ServerPath));
}

void TOptEditorForm::btn_dir2url_addClick()
{
    if (dir2urlDamaged_)
        return;
    // The entry must be in the collection before its row becomes current: ShowDir2URLEntry
    // compares the row with Count() and would disable the fields for a row without an entry.
    TDir2URLCollectionItem& entry = dir2url_->Add();
    entry.Directory = "/";
    entry.ServerPath = "/";
    entry.URL = "http://localhost/";
    auto* item = new QTreeWidgetItem(lv_dir2url, {Q(entry.Directory), Q(entry.URL), Q(entry.ServerPath)});
    // Making the row current fires currentItemChanged, which fills and enables the fields for the
    // new entry.
    lv_dir2url->setCurrentItem(item);
}

void TOptEditorForm::btn_dir2url_deleteClick()
{
    QTreeWidgetItem* item = lv_dir2url->currentItem();
    if (!item || dir2urlDamaged_)
        return;
    // The row number has to be taken while the item is still in the list. Entry and row are then
    // removed together to keep their indexes equal.
    const int row = lv_dir2url->indexOfTopLevelItem(item);
    dir2url_->Delete(row);
    delete item;
    // Deleting the row can change the current item before the list has settled, so the fields are
    // filled once more when list and collection agree.
    ShowDir2URLEntry();
}

void TOptEditorForm::btn_ipClick()
{
    QTreeWidgetItem* item = lv_dir2url->currentItem();
    const int row = item ? lv_dir2url->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= dir2url_->Count())
        return;
    TDir2URLCollectionItem& entry = dir2url_->Items(row);
    // The host of any address form: a scheme, a user or a port of its own leave it whole.
    const std::string host = S(QUrl(Q(entry.URL)).host());
    const std::string ip = host.empty() ? std::string() : HostToIP(host);
    entry.IP = ip;
    // Without the flag, setting an empty text would run Dir2URLFieldEdited, which would replace
    // the empty address just stored with 127.0.0.1.
    busy_ = true;
    if (cbx_ip->findText(Q(ip)) < 0 && !ip.empty())
        cbx_ip->addItem(Q(ip));
    cbx_ip->setCurrentText(Q(ip));
    busy_ = false;
}

void TOptEditorForm::LoadModules()
{
    lv_php4mod->clear();
    // The collection lists functions, many of which can share a module. The set reduces them to
    // one name each and gives the rows a sorted order.
    std::set<std::string> names;
    TPHPFuncCollection& functions = host_.PHPFunctions();
    for (int i = 0; i < functions.Count(); ++i)
        names.insert(functions.GetItem(i).mn);
    // Both sides are lowered before they are compared, so the stored module names may differ from
    // the collection's in letter case.
    std::set<std::string> chosen;
    for (const std::string& m : options_.Modules)
        chosen.insert(Lower(m));
    for (const std::string& name : names) {
        const std::string shown = ShownModuleName(name);
        if (!OfferedModule(name, shown))
            continue;
        auto* item = new QListWidgetItem(Q(shown), lv_php4mod);
        // The row shows the short name, but StorePHP needs the full one and reads it from here.
        item->setData(Qt::UserRole, Q(name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(Lower(name)) ? Qt::Checked : Qt::Unchecked);
    }
}

// languageFiles_ runs parallel to the box: the file name for item i is at index i. They are
// cleared and filled together for that reason.
void TOptEditorForm::LoadLanguages()
{
    cbx_languages->clear();
    languageFiles_.clear();
    const TLanguageList list = ReadLanguageList(host_.LibraryFolder() + "lang/", UserDefaultLangID());
    for (const std::string& entry : list.Entries) {
        languageFiles_.push_back(EntryFileName(entry));
        cbx_languages->addItem(Q(EntryDisplayText(entry)));
        if (languageFiles_.back() == options_.Language)
            cbx_languages->setCurrentIndex(cbx_languages->count() - 1);
    }
    // A combo box selects its first item by itself. If the stored language is not in the list,
    // that selection must be undone, or StoreLanguage would switch to a language nobody chose.
    if (std::find(languageFiles_.begin(), languageFiles_.end(), options_.Language) == languageFiles_.end())
        cbx_languages->setCurrentIndex(-1);
}

void TOptEditorForm::LoadProfiles()
{
    ListViewFileProfiles->clear();
    cbx_stdfileprof->clear();
    cbx_unknownfileprof->clear();
    TFileProfileCollection& profiles = host_.Profiles();
    // A row is made for each profile, active or not, so that row i stays profile i for
    // ShowProfileDetails, StoreProfiles and the registration button.
    for (int i = 0; i < profiles.Count(); ++i) {
        const TFileProfileCollectionItem& entry = profiles.GetItem(i);
        auto* item = new QListWidgetItem(host_.ProfileIcon(i), Q(entry.Profile().Name), ListViewFileProfiles);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Active ? Qt::Checked : Qt::Unchecked);
        // Only active profiles can be chosen as the default for blank or unknown files. Ticking a
        // profile in the list does not add it here until the profiles are loaded again.
        if (entry.Active) {
            cbx_stdfileprof->addItem(Q(entry.Profile().Name));
            cbx_unknownfileprof->addItem(Q(entry.Profile().Name));
        }
    }
    // The explicit index also undoes the combo box's own selection of its first item: a name that
    // is not offered gives -1, and StoreDialogOptions then keeps the stored name.
    cbx_stdfileprof->setCurrentIndex(cbx_stdfileprof->findText(Q(options_.DefaultProfile)));
    cbx_unknownfileprof->setCurrentIndex(cbx_unknownfileprof->findText(Q(options_.UnknownProfile)));
    // The name of a profile that is not offered is still shown, greyed.
    cbx_stdfileprof->setPlaceholderText(Q(options_.DefaultProfile));
    cbx_unknownfileprof->setPlaceholderText(Q(options_.UnknownProfile));
    lv_profiledetails->clear();
}

void TOptEditorForm::ShowProfileDetails()
{
    lv_profiledetails->clear();
    const int row = ListViewFileProfiles->currentRow();
    TFileProfileCollection& profiles = host_.Profiles();
    // The row is -1 when nothing is current, for example after the list was cleared; the details
    // then stay empty.
    if (row < 0 || row >= profiles.Count())
        return;
    const TFileProfileCollectionItem& entry = profiles.GetItem(row);
    const TFileProfile& p = entry.Profile();
    const std::string yes = Translator().Translate("Yes"), no = Translator().Translate("No");
    std::string extensions;
    // The comma goes before an extension except the first: "php" and "inc" give "php,inc".
    for (const std::string& e : p.Extensions)
        extensions += (extensions.empty() ? "" : ",") + e;
    const std::pair<const char*, std::string> rows[] = {
        {Phrase("Filename"), entry.Filename},
        {Phrase("Name"), p.Name},
        {Phrase("TagCompletion"), p.TagCompletion ? yes : no},
        {Phrase("TagInspector"), p.TagInspector ? yes : no},
        {Phrase("Icon"), p.IconFile},
        {Phrase("Save mask"), p.SaveMask},
        {Phrase("Extensions"), extensions},
    };
    for (const auto& [label, value] : rows)
        new QTreeWidgetItem(lv_profiledetails, {Q(Translator().Translate(label)), Q(value)});
}

// Takes effect at once: the index is written even if the dialog is cancelled later. Loading again
// sets the ticks from the Active flags, so ticks not yet stored are lost.
void TOptEditorForm::ScanProfilesClick()
{
    host_.ScanFileProfiles();
    SaveProfileIndex();
    LoadProfiles();
}

void TOptEditorForm::LoadPlugins()
{
    lv_toolbar->clear();
    lv_installed->clear();
    // Without a plugin system both lists stay empty and both buttons go off.
    TqvPluginSystem* system = host_.PluginSystem();
    if (system) {
        for (int i = 0; i < system->Plugins.Count(); ++i) {
            const TPluginCollectionItem& plugin = system->Plugins.GetItem(i);
            // options_.Toolbar holds file names in toolbar order, so the position of the match is
            // the order: with "b.dll", "a.dll" stored, the plugin "a.dll" gets 1. A plugin that is
            // not found goes to the installed list with 0.
            const auto place = std::find(options_.Toolbar.begin(), options_.Toolbar.end(), plugin.FileName);
            const bool onToolbar = place != options_.Toolbar.end();
            auto* item = new QTreeWidgetItem({Q(plugin.PluginName), Q(plugin.PackageName), Q(plugin.FileName),
                                              QString::number(onToolbar ? int(place - options_.Toolbar.begin()) : 0)});
            item->setIcon(0, host_.PluginIcon(i));
            (onToolbar ? lv_toolbar : lv_installed)->addTopLevelItem(item);
        }
    }
    // The plugins come in the order of the system's collection, so the toolbar rows are taken out,
    // sorted and put back. Between these steps the items belong to no tree and must all be added
    // again.
    std::vector<QTreeWidgetItem*> rows;
    while (lv_toolbar->topLevelItemCount())
        rows.push_back(lv_toolbar->takeTopLevelItem(0));
    // Compares the orders as numbers, since as text "10" would come before "2". Rows of equal rank
    // keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        bool okA = false, okB = false;
        const int orderA = a->text(kOrderColumn).toInt(&okA), orderB = b->text(kOrderColumn).toInt(&okB);
        return (okA ? orderA : kNoOrder) < (okB ? orderB : kNoOrder);
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        // Numbered anew without gaps: if a stored name has no plugin, the orders 0 and 2 become 0
        // and 1.
        rows[i]->setText(kOrderColumn, QString::number(i));
        lv_toolbar->addTopLevelItem(rows[i]);
    }
    // Add and Remove work on the current item, so a list that has rows starts with one chosen.
    for (QTreeWidget* list : {lv_toolbar, lv_installed})
        if (list->topLevelItemCount())
            list->setCurrentItem(list->topLevelItem(0));
    PluginButtonsFollow();
}

void TOptEditorForm::PluginButtonsFollow()
{
    btn_plugin_add->setEnabled(lv_installed->topLevelItemCount() > 0);
    btn_plugin_remove->setEnabled(lv_toolbar->topLevelItemCount() > 0);
}

void TOptEditorForm::btn_plugin_addClick()
{
    QTreeWidgetItem* item = lv_installed->currentItem();
    if (!item)
        return;
    // An item belongs to one tree at a time, so it is taken out of the first before it is added to
    // the second. The same item moves, with its icon and texts.
    lv_installed->takeTopLevelItem(lv_installed->indexOfTopLevelItem(item));
    // The count before adding is the index of the new last row. StorePlugins goes by the order of
    // the rows, not by this text.
    item->setText(kOrderColumn, QString::number(lv_toolbar->topLevelItemCount()));
    lv_toolbar->addTopLevelItem(item);
    lv_toolbar->setCurrentItem(item);
    PluginButtonsFollow();
}

void TOptEditorForm::btn_plugin_removeClick()
{
    QTreeWidgetItem* item = lv_toolbar->currentItem();
    if (!item)
        return;
    lv_toolbar->takeTopLevelItem(lv_toolbar->indexOfTopLevelItem(item));
    // The same value that LoadPlugins gives to a plugin that is not on the toolbar.
    item->setText(kOrderColumn, QStringLiteral("0"));
    lv_installed->addTopLevelItem(item);
    lv_installed->setCurrentItem(item);
    PluginButtonsFollow();
}

void TOptEditorForm::ScanPluginsClick()
{
    host_.ScanPlugins();
    // Both lists are rebuilt from options_.Toolbar, so moves made since the last store are undone.
    LoadPlugins();
}

void TOptEditorForm::btn_phpinfoClick()
{
    std::string urls = host_.InfoUrls();
    TPhpInfo result;
    const bool found = RunPhpInfo(this, urls, result);
    // Written back before the result is tested, so the addresses are kept even when no page was
    // read.
    host_.InfoUrls() = urls;
    if (!found)
        return;
    std::set<std::string> modules;
    for (const std::string& m : result.Modules)
        modules.insert(Lower(m));
    for (int i = 0; i < lv_php4mod->count(); ++i) {
        QListWidgetItem* item = lv_php4mod->item(i);
        // Matched by the shown name and not by the full one in UserRole. The page decides both
        // ways: a module it does not list loses its tick.
        item->setCheckState(modules.contains(Lower(S(item->text()))) ? Qt::Checked : Qt::Unchecked);
    }
    SelectFoundVersion(result.Version);
}

void TOptEditorForm::SelectFoundVersion(const std::string& version)
{
    if (version.empty()) {
        Dialogs().MessageDlg("The page names no PHP version.", mtInformation, Btn(mbOK), 0);
        return;
    }
    // "8_2_36": major and minor name the entry, by its number first, else by its caption.
    const size_t first = version.find('_');
    // Without a "_" the whole text is the major number and the minor counts as 0, so "8" looks for
    // 8.0.
    const std::string major = version.substr(0, first);
    // For "8_2_36" the bars are at 1 and 3, so one character from position 2 is taken: "2". For
    // "8_2" there is no second bar; the length becomes huge and substr stops at the end of the
    // text.
    const std::string minor = first == std::string::npos ? std::string("0")
                                                         : version.substr(first + 1, version.find('_', first + 1) - first - 1);
    bool okMajor = false, okMinor = false;
    const int ma = Q(major).toInt(&okMajor), mi = Q(minor).toInt(&okMinor);
    if (okMajor && okMinor) {
        // A page may name any digits: a number past the list's range names no entry.
        const long long number = ma * 10000LL + mi * 100LL;
        // "8_2_36" looks for 8 * 10000 + 2 * 100 = 80200; the third part plays no role. The sum is
        // made in long long so that large digits cannot overflow before the comparison with
        // INT_MAX.
        if (const int index = number <= INT_MAX ? cb_phpversion->findData(int(number)) : -1; index >= 0) {
            cb_phpversion->setCurrentIndex(index);
            return;
        }
        // Catches an entry whose number is formed differently but whose caption is exactly "8.2".
        if (const int index = cb_phpversion->findText(Q(major + "." + minor), Qt::MatchExactly); index >= 0) {
            cb_phpversion->setCurrentIndex(index);
            return;
        }
    }
    // Reached when the parts are not numbers or no entry matches; the selection stays as it was.
    std::string shown = version;
    std::replace(shown.begin(), shown.end(), '_', '.');
    Dialogs().MessageDlgFmt("The page names PHP %s, which the version list does not hold.", {shown}, mtInformation,
                            Btn(mbOK), 0);
}

// ---- storing ----

void TOptEditorForm::Failed(const std::string& fileName, const std::string& why)
{
    // A failed write is only reported. StoreDialogOptions then goes on with its next step.
    Dialogs().MessageDlgFmt("\"%s\" could not be written: %s", {fileName, why}, mtError, Btn(mbOK), 0);
}

// The options are filled before the host is told of them: OptionActionsChanged, DebuggerShown and
// MultiLineTaskbarChanged come after StoreControls for that reason. The settings file is not
// written here but in RunOptionsDialog, after this returns.
void TOptEditorForm::StoreDialogOptions()
{
    StoreSyntaxPage();
    StoreControls();
    StoreLanguage();
    host_.OptionActionsChanged();
    StoreDir2URL();
    // A box without an entry chosen names a profile that is not active (or none): its name stays.
    if (cbx_stdfileprof->currentIndex() >= 0)
        options_.DefaultProfile = S(cbx_stdfileprof->currentText());
    if (cbx_unknownfileprof->currentIndex() >= 0)
        options_.UnknownProfile = S(cbx_unknownfileprof->currentText());
    host_.DebuggerShown(options_.Show);
    StorePHP();
    options_.ToolbarTheme = S(cbx_toolbarstyle->currentText());
    host_.MultiLineTaskbarChanged(options_.MultiLineTaskbar);
    StorePlugins();
    host_.CVSChanged();
    StoreProfiles();
    host_.SchemesChanged();
    // Must follow StoreProfiles, which moves the ticks into the Active flags of the collection
    // that is saved here.
    SaveProfileIndex();
    host_.UpdateDebuggerPeers();
}

void TOptEditorForm::StoreControls()
{
    // Collected from zero: with only "cb_lineno" (0x1) and "cb_printwrap" (0x20) ticked the word
    // becomes 0x21.
    uint32_t word = 0;
    for (auto [box, bit] : bitChecks_)
        if (box->isChecked())
            word |= bit;
    if (cb_showallchars->isChecked())
        word |= kShowAllCharsBit;
    options_.Options = int32_t(word);
    for (auto [box, option] : boolChecks_)
        options_.*option = box->isChecked();
    options_.ShowControlChars = cb_showallchars->isChecked();
    for (const TSpinOption& s : kSpins)
        options_.*s.Option = findChild<QSpinBox*>(QString::fromLatin1(s.Name))->value();
    // A stored font that is not installed selects nothing when loaded, and its name must survive
    // OK. The charset below follows the same rule.
    if (cbx_syntaxfonts->currentIndex() >= 0)
        options_.FontName = S(cbx_syntaxfonts->currentText());
    if (cbx_s_charset->currentIndex() >= 0)
        options_.FontCharset = uint8_t(cbx_s_charset->currentData().toInt());
    bool isNumber = false;
    const int size = cbx_s_fontsize->currentText().toInt(&isNumber);
    // The size is free text and is kept in a byte, so only 1 to 255 is accepted. "abc", "0" and
    // "300" leave the old size; without the upper limit 300 would be stored as 44.
    if (isNumber && size > 0 && size < 256)
        options_.FontSize = uint8_t(size);
    options_.XMLCompleteTagsMode = tb_xmltagcompletion->value();
    options_.XMLSingleTags = MemoLines(*memo_etags);
    options_.AltValue = rb_imagealtmode2->isChecked() ? 1 : 0;
    options_.HTMLDoc = S(ep_doku_html->text());
    options_.PHPDoc = S(ep_doku_php->text());
    options_.Helps = MemoLines(*memo_phphelps);
    options_.Addr = S(Edit_debuggeraddr->text().trimmed());
    options_.AllowedPeers = MemoLines(*memo_allowedpeers);
    options_.Executable = S(EditCVSexe->text());
    options_.Path = S(ep_PluginPath->text());
}

void TOptEditorForm::StoreLanguage()
{
    // The index is -1 when the stored language was not found; language and dictionary then stay as
    // they are.
    const int index = cbx_languages->currentIndex();
    if (index < 0 || size_t(index) >= languageFiles_.size())
        return;
    options_.Language = languageFiles_[size_t(index)];
    const std::string full = host_.LibraryFolder() + "lang/" + options_.Language;
    // Compared as full path with the dictionary in use, so the restart message appears only when
    // the language really changes.
    if (full != host_.Dictionary()) {
        host_.SetDictionary(full);
        Dialogs().MessageDlg("You need to restart the program.", mtInformation, Btn(mbOK), 0);
    }
}

void TOptEditorForm::StoreDir2URL()
{
    // The list in memory is empty after a failed read, and writing it would replace the file that
    // could not be read.
    if (dir2urlDamaged_)
        return;
    const std::string file = host_.ConfigFolder() + TDir2URLCollection::kFileName;
    // No message here: RunOptionsDialog checks the same folder afterwards and reports it.
    if (!IsDirectoryWritable(host_.ConfigFolder()))
        return;
    if (!dir2url_->SaveToFile(file)) {
        Failed(file, Translator().Translate("the folder or the disk refused it"));
        return;
    }
    // Reached only when the file was written, so the host is not told of a map that failed to
    // reach the disk.
    host_.Dir2URLChanged();
}

void TOptEditorForm::StorePHP()
{
    // With no version selected the stored one is kept.
    if (const int index = cb_phpversion->currentIndex(); index >= 0) {
        const int number = cb_phpversion->itemData(index).toInt();
        if (number != options_.Version)
            options_.Version = number;
    }
    std::vector<std::string> modules;
    for (int i = 0; i < lv_php4mod->count(); ++i)
        if (QListWidgetItem* item = lv_php4mod->item(i); item->checkState() == Qt::Checked)
            modules.push_back(S(item->data(Qt::UserRole).toString()));
    // OfferedModule hides the standard module from the list, so it can never be ticked and has to
    // be added here, or storing would drop it.
    modules.push_back("Standard");
    options_.SetModules(std::move(modules));
}

// The order of the rows becomes the order of the toolbar. Column 2 holds the file name, the key by
// which LoadPlugins finds a plugin again.
void TOptEditorForm::StorePlugins()
{
    options_.Toolbar.clear();
    for (int i = 0; i < lv_toolbar->topLevelItemCount(); ++i)
        options_.Toolbar.push_back(S(lv_toolbar->topLevelItem(i)->text(2)));
}

void TOptEditorForm::StoreProfiles()
{
    TFileProfileCollection& profiles = host_.Profiles();
    // Rows and profiles are matched by index, and the double limit guards against lists of
    // different length.
    for (int i = 0; i < ListViewFileProfiles->count() && i < profiles.Count(); ++i)
        profiles.GetItem(i).SetActive(ListViewFileProfiles->item(i)->checkState() == Qt::Checked);
}

void TOptEditorForm::SaveProfileIndex()
{
    // An index that was never loaded is not written, so the file on disk keeps its content. A
    // folder that cannot be written is passed over without a message here.
    if (!host_.ProfileIndexLoaded() || !IsDirectoryWritable(host_.ConfigFolder()))
        return;
    const std::string file = host_.ConfigFolder() + "fileprofs.xml";
    if (!host_.Profiles().SaveToFile(file))
        Failed(file, Translator().Translate("the folder or the disk refused it"));
}

void TOptEditorForm::RefreshMainWindow() { host_.RefreshMainWindow(); }

// A caller may supply exec to run the form in place of the modal loop. It gets the form already
// loaded, and its return value counts like a dialog result. An empty function means form.exec().
int RunOptionsDialog(TOptionsHost& host, QWidget* parent, const std::function<int(TOptEditorForm& form)>& exec)
{
    TOptEditorForm form(host, parent);
    form.LoadOptionsToDialog();
    const int result = exec ? exec(form) : form.exec();
    // Any result but 1 skips storing and saving altogether.
    if (result == 1) {
        form.StoreDialogOptions();
        const std::string folder = host.ConfigFolder();
        // The host says a file that cannot be kept once a run, not at every OK.
        if (!IsDirectoryWritable(folder)) {
            host.SettingsNotKept("manconf.ini", Translator().TranslateFmt("The configuration folder \"%s\" cannot be "
                                                                          "written: the settings hold for this run only.",
                                                                          {folder}));
        } else {
            try {
                // Save reports failure by exception. It is caught here so that the dialog still
                // ends normally, with the new settings in force for this run.
                host.Options().Save(folder + "manconf.ini");
            } catch (const std::exception& e) {
                host.SettingsNotKept("manconf.ini", e.what());
            }
        }
    }
    // Runs after Cancel as well, since scans and the plugin folder choice may already have changed
    // something while the dialog was open.
    form.RefreshMainWindow();
    return result;
}
