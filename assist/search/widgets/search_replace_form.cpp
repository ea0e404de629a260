/*
 * Builds the search and replace dialog and drives the runs it starts. StartSearch reads the
 * controls into Settings, copies the window texts it needs into a request and passes it to
 * BeginRun; the worker's end is posted back to FinishRun, which takes the groups and new window
 * texts on the user-interface thread. run_ holds the one run there can be: while it is set, a
 * further search is refused and edits do not shift matches. Results live in MatchGroups, on which
 * the confirming loop, the quick search and the replacement in one file also work, together with
 * Settings.
 */
#include "search_replace_form.h"
#include "app/documents/document_creation.h"
#include "app/documents/document_host.h"
#include "app/documents/html_child_form.h"
#include "assist/search/search_files.h"
#include "assist/search/widgets/search_form_host.h"
#include "assist/search/widgets/search_result_list.h"
#include "assist/search/widgets/sr_progress_form.h"
#include "assist/webutil/esi_funcs.h"
#include "assist/webutil/web_func.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/regexpr.h"
#include "platform/strutil.h"
#include "settings/auto_options.h"
#include "settings/file_profiles.h"
#include "settings/manual_options.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/form_placement.h"
#include "settings/ui/phrase_translator.h"
#include "editor/control/quillopane.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

// Alt with the "Where" group's letter goes to the choice that is made (else the first that can be made),
// from which the arrows choose, wherever the focus was in the group before.
class TWhereMnemonic : public QObject {
public:
    // The box is the parent, so the filter is deleted with it and the reference box_ never
    // outlives its target.
    explicit TWhereMnemonic(QGroupBox& box) : QObject(&box), box_(box) { box.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &box_ || event->type() != QEvent::Shortcut)
            return QObject::eventFilter(watched, event);
        QRadioButton* first = nullptr;
        // Being visible is asked relative to the box, so a choice counts even while the dialog
        // itself is not shown.
        for (QRadioButton* radio : box_.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!radio->isEnabled() || !radio->isVisibleTo(&box_))
                continue;
            if (radio->isChecked()) {
                first = radio;
                break;
            }
            // Only a fallback, so the loop goes on: with "Current file" enabled and "Current
            // directory" checked, first is set to the former here and then replaced by the latter.
            if (!first)
                first = radio;
        }
        if (!first)
            return QObject::eventFilter(watched, event);
        first->setFocus(Qt::ShortcutFocusReason);
        // The event ends here. Passed on, the group box would handle its own shortcut and move the
        // focus once more.
        return true;
    }

private:
    QGroupBox& box_;
};

// A scroll area as large as what it holds, so that the dialog opens at its natural size where the screen
// has the room, and smaller than that where it has not. Its bar shows only where the body does not fit: a
// bar that stayed would narrow the body, which then needs the bar (a wrapped folder name grows taller).
class TBodyScroll : public QScrollArea {
public:
    explicit TBodyScroll(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override
    {
        const QWidget* body = widget();
        if (!body)
            return QScrollArea::sizeHint();
        // The body is asked directly, because QScrollArea limits its own hint to a size taken from
        // the font. The height is then raised to what wrapped labels need at the hinted width.
        QSize hint = body->sizeHint();
        if (body->hasHeightForWidth())
            hint.setHeight(std::max(hint.height(), body->heightForWidth(hint.width())));
        return hint.grownBy(contentsMargins());
    }
    QSize minimumSizeHint() const override
    {
        const QWidget* body = widget();
        if (!body)
            return QScrollArea::minimumSizeHint();
        // As narrow as the body can be beside a bar, but never taller than a few rows: the rest scrolls.
        const int rows = fontMetrics().height() * 6;
        // The bar's width is counted even while it is hidden, so that its appearing does not cut
        // the body off. With a font 16 high, rows is 96: a body needing 400 gives a minimum height
        // of 96, one needing 60 gives 60.
        return {body->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
                std::min(body->minimumSizeHint().height(), rows)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // For a scroll area this event carries the viewport's size. The bar is decided before the
        // base class handles the new size.
        FollowBody(event->size());
        QScrollArea::resizeEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QScrollArea filters the events of the widget it holds, so the body's layout requests
        // pass here. A longer folder name changes the height the body needs without any resize of
        // the area, and only this notices it.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            FollowBody(size());
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void FollowBody(const QSize& area)
    {
        const QWidget* body = widget();
        if (!body)
            return;
        int needed = body->minimumSizeHint().height();
        if (body->hasHeightForWidth())
            needed = std::max(needed, body->heightForWidth(area.width()));
        // The horizontal bar stays off, so only the height decides: a body needing 420 in an area
        // 400 high gets the bar, one needing exactly 400 does not.
        const Qt::ScrollBarPolicy policy = needed > area.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        // Set only on a change, because setting a policy lays the area out again, which can resize
        // the viewport and lead back here.
        if (verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
    }
};

std::string Bytes(const QString& text) { return QStringToBytes(text); }
QString Text(const std::string& bytes) { return BytesToQString(bytes); }

// How a window's document is written: the pattern and the replacements follow it.
TTextPage PageOf(THTMLChildForm& window)
{
    return {window.Editor->Store().CodePage(), window.Editor->CharReferences()};
}

bool IsFolder(const std::string& path)
{
    // The overload with an error code answers false for a path that cannot be examined, where the
    // other would throw.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// A folder as the panel shows it: absolute and clean, with a trailing "/".
std::string CleanFolder(const std::string& folder)
{
    // An empty folder stays empty rather than becoming some absolute path; StartSearch tests for
    // that before it copies any window texts.
    if (folder.empty())
        return {};
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(folder, ec);
    if (ec)
        p = folder;
    // Cleaned as text only, with no link followed: "/a/b/../c" becomes "/a/c" and then "/a/c/".
    // When the absolute path cannot be had, the folder is cleaned as it was given.
    return AddTrailingDelimiter(p.lexically_normal().string());
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setText(caption);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    // Buttons in a QDialog take the Enter key when focused unless this is off. The constructor
    // turns it on again for btn_search alone, so that Enter searches.
    button->setAutoDefault(false);
    return button;
}

QComboBox* History(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Qt would otherwise add a typed text by itself on Enter. AddToHistory does it instead, with
    // its own order and its own rule for duplicates.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxCount(int(TSearchReplaceForm::kHistorySize));
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setText(caption);
    // The buddy receives the focus when the letter marked with "&" in the caption is pressed with
    // Alt.
    label->setBuddy(buddy);
    return label;
}

std::vector<std::string> Entries(const QComboBox& box)
{
    std::vector<std::string> entries;
    for (int i = 0; i < box.count(); ++i)
        entries.push_back(Bytes(box.itemText(i)));
    return entries;
}

void SetEntries(QComboBox& box, const std::vector<std::string>& entries)
{
    // Clearing an editable box also clears its edit line, and the first item added becomes the
    // current one. What the user had typed is therefore kept aside and put back at the end.
    const QString text = box.currentText();
    box.clear();
    for (size_t i = 0; i < entries.size() && i < TSearchReplaceForm::kHistorySize; ++i)
        box.addItem(Text(entries[i]));
    box.setEditText(text);
}

// At most this many files named in a run's message, then how many more there were.
constexpr size_t kReportedFiles = 20;

// Adds one headed list to the report, set off by a blank line from what is there already; an empty
// list adds nothing, not even its heading. With 23 files, 20 are named and the last line says that
// there are 3 more.
void AppendFiles(std::string& report, const std::string& heading, const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    if (!report.empty())
        report += "\n\n";
    report += Phrases().Translate(heading);
    for (size_t i = 0; i < files.size() && i < kReportedFiles; ++i)
        report += "\n" + files[i];
    if (files.size() > kReportedFiles)
        report += "\n" + Phrases().TranslateFmt("... and %d more", {int64_t(files.size() - kReportedFiles)});
}

} // namespace

// What one run needs from BeginRun until FinishRun takes it over. Members are destroyed in reverse
// order, so Timer goes before Progress and Run, which its callback reads. Id tells the posted end
// of an earlier run from that of the present one.
struct TSearchReplaceForm::TRunState {
    uint64_t Id = 0;
    std::unique_ptr<TSearchRun> Run;
    // The windows the run's texts came from, by the numbers the texts carry.
    std::vector<QPointer<THTMLChildForm>> Windows;
    // Neither this nor Timer exists for a run that is waited for, so both must be tested before
    // use outside the timer's own callback.
    std::unique_ptr<TSRProgressForm> Progress;
    std::unique_ptr<QTimer> Timer;
    bool ReplaceAll = false;
    bool Waited = false;
    // The active window when the run started: its groups are shown opened.
    QPointer<THTMLChildForm> Active;
};

// The controls are made first, since connecting, translating and loading options all reach them
// through the member pointers. The size is taken last, because translated captions and the filled
// list change what the layout asks for.
TSearchReplaceForm::TSearchReplaceForm(TDocumentWorkspace& workspace, TSearchFormHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), workspace_(workspace), host_(host)
{
    setObjectName("SearchReplaceForm");
    setWindowTitle("Search and Replace");
    // The tall parts scroll on a small screen; the buttons stay in sight below them.
    auto* outer = new QVBoxLayout(this);
    auto* body = new QWidget;
    body->setObjectName("SearchBody");
    auto* scroll = new TBodyScroll(this);
    scroll->setObjectName("SearchBodyScroll");
    auto* layout = new QGridLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog is only the parent at first: adding the pages to the body's layout moves them
    // into the body, and so into the part that scrolls.
    SearchOptPages = new QTabWidget(this);
    SearchOptPages->setObjectName("SearchOptPages");
    PageStd = BuildStandardPage();
    PageMulti = BuildMultilinePage();
    SearchOptPages->addTab(PageStd, "Stan&dard");
    SearchOptPages->addTab(PageMulti, "Mul&tiline");
    layout->addWidget(SearchOptPages, 0, 0);
    layout->addWidget(BuildScope(), 1, 0);
    layout->addWidget(BuildExtensions(), 0, 1, 2, 1);
    auto* buttons = new QHBoxLayout;
    btn_search = Button(this, "btn_search", Phrase("&Search"));
    btn_search->setDefault(true);
    btn_search->setAutoDefault(true);
    btn_replace = Button(this, "btn_replace", Phrase("Re&place"));
    btn_close = Button(this, "btn_close", Phrase("Close"));
    buttons->addStretch(1);
    buttons->addWidget(btn_search);
    buttons->addWidget(btn_replace);
    buttons->addWidget(btn_close);
    // Handed over after its layout is filled, as QScrollArea requires; from here the scroll area
    // owns the body.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    outer->addLayout(buttons);
    gb_extensions->hide();
    // A function member rather than a direct call, so that another chooser can be put in its
    // place. An empty string means that the user cancelled.
    ExecuteFolderDialog = [this](const std::string& start) {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, Text(Phrases().Translate("Where do you want to search today?")), Text(start));
        return chosen.isEmpty() ? std::string() : Bytes(chosen);
    };
    // Connected before the options are loaded, without side effects: the check boxes and radio
    // buttons are connected by clicked, which setChecked does not send.
    Connect();
    Phrases().TranslateForm(this);
    FillExtensionList();
    LoadOptions();
    resize(kNarrowWidth, sizeHint().height());
}

void TSearchReplaceForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Whole on the screen it opens on, its frame too; the body scrolls where the screen is lower.
    KeepOnAScreen(*this);
}

TSearchReplaceForm::~TSearchReplaceForm()
{
    // The worker ends before the dialog does; its posted end is dropped with the dialog.
    if (run_ && run_->Run) {
        // Cancelled before the wait, which would otherwise last until the whole search was done.
        run_->Run->Cancel();
        run_->Run->Wait();
    }
    // BeginRun may have disabled the main window, and the FinishRun that would enable it again can
    // no longer come.
    if (run_ && host_.MainWindow())
        host_.MainWindow()->setEnabled(true);
}

QWidget* TSearchReplaceForm::BuildStandardPage()
{
    // Made without a parent; addTab in the constructor puts the page into the tab widget, which
    // then owns it.
    auto* page = new QWidget;
    page->setObjectName("PageStd");
    auto* grid = new QGridLayout(page);
    FindHistoryBox = History(page, "FindHistoryBox");
    grid->addWidget(Label(page, "lbl_search", Phrase("Searc&h for"), FindHistoryBox), 0, 0);
    grid->addWidget(FindHistoryBox, 0, 1, 1, 2);
    cb_opt_casesens = Check(page, "cb_opt_casesens", Phrase("&Case sensitive"));
    cb_opt_wholeword = Check(page, "cb_opt_wholeword", Phrase("&Whole words"));
    cb_opt_regexsearch = Check(page, "cb_opt_regexsearch", Phrase("Re&gular expression"));
    cb_opt_ungreedy = Check(page, "cb_opt_ungreedy", Phrase("&Ungreedy"));
    cb_opt_regexsingleline = Check(page, "cb_opt_regexsingleline", Phrase("S&ingle Line"));
    cb_opt_regexmultiline = Check(page, "cb_opt_regexmultiline", Phrase("Multi &Line"));
    grid->addWidget(cb_opt_casesens, 1, 1);
    grid->addWidget(cb_opt_wholeword, 2, 1);
    grid->addWidget(cb_opt_regexsearch, 3, 1);
    grid->addWidget(cb_opt_ungreedy, 1, 2);
    grid->addWidget(cb_opt_regexsingleline, 2, 2);
    grid->addWidget(cb_opt_regexmultiline, 3, 2);
    ReplHistoryBox = History(page, "ReplHistoryBox");
    grid->addWidget(Label(page, "lbl_replace", Phrase("&Replace with"), ReplHistoryBox), 4, 0);
    grid->addWidget(ReplHistoryBox, 4, 1, 1, 2);
    cb_opt_confirmreplace = Check(page, "cb_opt_confirmreplace", Phrase("Co&nfirm replace"));
    cb_opt_regexreplace = Check(page, "cb_opt_regexreplace", Phrase("Regular e&xpression"));
    cb_unixlinebreaks = Check(page, "cb_unixlinebreaks", Phrase("Unix style line &breaks"));
    grid->addWidget(cb_opt_confirmreplace, 5, 1);
    grid->addWidget(cb_opt_regexreplace, 5, 2);
    grid->addWidget(cb_unixlinebreaks, 6, 1, 1, 2);
    return page;
}

QWidget* TSearchReplaceForm::BuildMultilinePage()
{
    auto* page = new QWidget;
    page->setObjectName("PageMulti");
    auto* grid = new QGridLayout(page);
    MemoSearch = new QPlainTextEdit(page);
    MemoSearch->setObjectName("MemoSearch");
    // Tab leaves the field instead of typing a tab character, so that the keyboard can reach the
    // other controls; a tab can still be pasted in.
    MemoSearch->setTabChangesFocus(true);
    MemoReplace = new QPlainTextEdit(page);
    MemoReplace->setObjectName("MemoReplace");
    MemoReplace->setTabChangesFocus(true);
    grid->addWidget(Label(page, "lbl_memosearch", Phrase("Searc&h for"), MemoSearch), 0, 0);
    grid->addWidget(MemoSearch, 0, 1);
    grid->addWidget(Label(page, "lbl_memoreplace", Phrase("&Replace with"), MemoReplace), 1, 0);
    grid->addWidget(MemoReplace, 1, 1);
    // This page has its own boxes for confirming and line breaks, kept equal to those of the
    // Standard page by Connect. ReadSettings and btn_replaceClick read the pair of the page that
    // is shown.
    cb_opt_confirmreplace2 = Check(page, "cb_opt_confirmreplace2", Phrase("Co&nfirm replace"));
    cb_unixlinebreaks2 = Check(page, "cb_unixlinebreaks2", Phrase("Unix style line &breaks"));
    grid->addWidget(cb_opt_confirmreplace2, 2, 1);
    grid->addWidget(cb_unixlinebreaks2, 3, 1);
    return page;
}

QWidget* TSearchReplaceForm::BuildScope()
{
    auto* box = new QGroupBox(this);
    box->setObjectName("gb_where");
    box->setTitle("Wh&ere");
    new TWhereMnemonic(*box);
    auto* grid = new QGridLayout(box);
    // Radio buttons with the same parent exclude one another, so checking one in code is enough:
    // SetWhere does not clear the others.
    rb_actualfile = new QRadioButton(box);
    rb_openfiles = new QRadioButton(box);
    rb_directory = new QRadioButton(box);
    rb_documentdir = new QRadioButton(box);
    rb_defineddir = new QRadioButton(box);
    rb_results = new QRadioButton(box);
    const std::pair<QRadioButton*, std::pair<const char*, const char*>> radios[] = {
        {rb_actualfile, {"rb_actualfile", Phrase("Current file")}},
        {rb_openfiles, {"rb_openfiles", Phrase("Opened files")}},
        {rb_directory, {"rb_directory", Phrase("Current directory")}},
        {rb_documentdir, {"rb_documentdir", Phrase("Document directory")}},
        {rb_defineddir, {"rb_defineddir", Phrase("Defined directory")}},
        {rb_results, {"rb_results", Phrase("Search Results")}}};
    // The six choices take rows 0 to 5, with the check boxes beside the first three. The folder
    // line follows in row 6 and the filter in row 7, so a new choice moves both down by itself.
    int row = 0;
    for (const auto& [radio, names] : radios) {
        radio->setObjectName(names.first);
        radio->setText(names.second);
        grid->addWidget(radio, row++, 0);
    }
    cb_opt_fromcursor = Check(box, "cb_opt_fromcursor", Phrase("Fro&m cursor"));
    cb_opt_withstopoffset = Check(box, "cb_opt_withstopoffset", Phrase("Selected text onl&y"));
    cb_opt_subdirs = Check(box, "cb_opt_subdirs", Phrase("Subdirect&ories"));
    grid->addWidget(cb_opt_fromcursor, 0, 1);
    grid->addWidget(cb_opt_withstopoffset, 1, 1);
    grid->addWidget(cb_opt_subdirs, 2, 1);
    panel_directory = new QLabel(box);
    panel_directory->setObjectName("panel_directory");
    // Left to itself, a label guesses the format, and a folder with something like a tag in its
    // name would be shown as rich text.
    panel_directory->setTextFormat(Qt::PlainText);
    panel_directory->setFrameShape(QFrame::StyledPanel);
    panel_directory->setMinimumWidth(200);
    panel_directory->setWordWrap(true);
    // The width the text would like is ignored, so a long path wraps instead of widening the
    // dialog.
    panel_directory->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btn_browse = Button(box, "btn_browse", "...");
    btn_pastedir = Button(box, "btn_pastedir", Phrase("P&aste"));
    auto* folder = new QHBoxLayout;
    folder->addWidget(panel_directory, 1);
    folder->addWidget(btn_browse);
    folder->addWidget(btn_pastedir);
    grid->addLayout(folder, row++, 0, 1, 2);
    cb_filefilter = History(box, "cb_filefilter");
    btn_ext = Button(box, "btn_ext", ">>");
    auto* filter = new QHBoxLayout;
    filter->addWidget(Label(box, "lbl_filefilter", Phrase("&File filter"), cb_filefilter));
    filter->addWidget(cb_filefilter, 1);
    filter->addWidget(btn_ext);
    grid->addLayout(filter, row, 0, 1, 2);
    return box;
}

QWidget* TSearchReplaceForm::BuildExtensions()
{
    gb_extensions = new QGroupBox(this);
    gb_extensions->setObjectName("gb_extensions");
    gb_extensions->setTitle("Extensions");
    auto* layout = new QVBoxLayout(gb_extensions);
    clb_extensions = new QListWidget(gb_extensions);
    clb_extensions->setObjectName("clb_extensions");
    layout->addWidget(clb_extensions, 1);
    btn_extselactual = Button(gb_extensions, "btn_extselactual", Phrase("File profile"));
    btn_extselall = Button(gb_extensions, "btn_extselall", Phrase("All"));
    btn_extselnone = Button(gb_extensions, "btn_extselnone", Phrase("None"));
    layout->addWidget(btn_extselactual);
    layout->addWidget(btn_extselall);
    layout->addWidget(btn_extselnone);
    return gb_extensions;
}

void TSearchReplaceForm::Connect()
{
    connect(btn_search, &QPushButton::clicked, this, &TSearchReplaceForm::btn_searchClick);
    connect(btn_replace, &QPushButton::clicked, this, &TSearchReplaceForm::btn_replaceClick);
    connect(btn_close, &QPushButton::clicked, this, &TSearchReplaceForm::reject);
    connect(btn_ext, &QPushButton::clicked, this, &TSearchReplaceForm::btn_extClick);
    connect(btn_browse, &QPushButton::clicked, this, &TSearchReplaceForm::btn_browseClick);
    connect(btn_pastedir, &QPushButton::clicked, this, &TSearchReplaceForm::btn_pastedirClick);
    connect(btn_extselactual, &QPushButton::clicked, this, &TSearchReplaceForm::btn_extselactualClick);
    const auto checkAll = [this](bool on) {
        for (int i = 0; i < clb_extensions->count(); ++i)
            clb_extensions->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        // Each item that changes rebuilds the filter through itemChanged already. This covers the
        // case where none does: a filter typed by hand while all boxes are checked is still
        // replaced when "All" is pressed.
        cb_filefilter->setEditText(Text(BuildFileFilter()));
    };
    connect(btn_extselall, &QPushButton::clicked, this, [checkAll] { checkAll(true); });
    connect(btn_extselnone, &QPushButton::clicked, this, [checkAll] { checkAll(false); });
    connect(clb_extensions, &QListWidget::itemChanged, this,
            [this] { cb_filefilter->setEditText(Text(BuildFileFilter())); });
    // Connected to clicked, which comes from the user and not from setChecked. LoadOptions can
    // therefore restore an expression search with a plain replacement without this switching the
    // replacement's box on.
    connect(cb_opt_regexsearch, &QCheckBox::clicked, this, [this] {
        ApplyRegexRule();
        if (cb_opt_regexsearch->isChecked())
            cb_opt_regexreplace->setChecked(true);
    });
    // UpdateScopeControls checks rb_directory itself when the choice made is no longer possible.
    // As that sends no clicked, it does not call itself again.
    for (QRadioButton* radio : {rb_actualfile, rb_openfiles, rb_directory, rb_documentdir, rb_defineddir, rb_results})
        connect(radio, &QRadioButton::clicked, this, &TSearchReplaceForm::UpdateScopeControls);
    // The boxes of the two pages mirror each other.
    const auto mirror = [this](QCheckBox* a, QCheckBox* b) {
        // setChecked sends no clicked, so the two connections of a pair do not answer each other.
        connect(a, &QCheckBox::clicked, this, [b](bool on) { b->setChecked(on); });
        connect(b, &QCheckBox::clicked, this, [a](bool on) { a->setChecked(on); });
    };
    mirror(cb_opt_confirmreplace, cb_opt_confirmreplace2);
    mirror(cb_unixlinebreaks, cb_unixlinebreaks2);
}

// ---- documents ----

THTMLChildForm* TSearchReplaceForm::ActiveText() const
{
    // The current subwindow stays known while another window, such as this dialog, has the focus;
    // the active one may then be none.
    QMdiSubWindow* sub = workspace_.Area.currentSubWindow();
    if (!sub)
        sub = workspace_.Area.activeSubWindow();
    // Null for a subwindow of another kind as well as for none at all, so callers have a single
    // test to make.
    return qobject_cast<THTMLChildForm*>(sub);
}

std::vector<THTMLChildForm*> TSearchReplaceForm::TextWindows() const
{
    std::vector<THTMLChildForm*> windows;
    // Creation order does not change when the user switches windows, so the texts of an open-files
    // search are always numbered in the same way.
    for (QMdiSubWindow* sub : workspace_.Area.subWindowList(QMdiArea::CreationOrder))
        if (auto* text = qobject_cast<THTMLChildForm*>(sub))
            windows.push_back(text);
    return windows;
}

void TSearchReplaceForm::SetWindowText(THTMLChildForm& window, const std::string& text)
{
    // While ownEdit_ is set, AdjustForEdit ignores the change made here; it would otherwise delete
    // or shift the group that the caller is about to deal with. The old value is put back rather
    // than false, so that a nested call does not end the protection early.
    const bool own = ownEdit_;
    ownEdit_ = true;
    // The runs read and write a window's own bytes, in its page.
    window.SetDocumentBytes(TPageBytes(text, window.Editor->Store().CodePage()));
    ownEdit_ = own;
}

// ---- options ----

void TSearchReplaceForm::LoadOptions()
{
    const TAutoOptions& o = workspace_.AutoOptions;
    cb_opt_casesens->setChecked(o.CaseSensitive);
    cb_opt_regexsearch->setChecked(o.RegEx);
    cb_opt_wholeword->setChecked(o.WholeWords);
    cb_opt_regexsingleline->setChecked(o.SingleLine);
    cb_opt_regexmultiline->setChecked(o.MultiLine);
    cb_opt_ungreedy->setChecked(o.Ungreedy);
    cb_opt_fromcursor->setChecked(o.FromCursor);
    cb_opt_subdirs->setChecked(o.SubDirs);
    cb_opt_confirmreplace->setChecked(o.ReplaceConfirm);
    cb_opt_confirmreplace2->setChecked(o.ReplaceConfirm);
    cb_opt_regexreplace->setChecked(o.ReplaceRegEx);
    // SetWhere uses the number as an array index, so a stored value outside swCurrentFile to
    // swResults becomes swDirectory first.
    const int where = o.WhereMode >= swCurrentFile && o.WhereMode <= swResults ? o.WhereMode : swDirectory;
    SetWhere(TSearchWhere(where));
}

void TSearchReplaceForm::SaveOptions()
{
    TAutoOptions& o = workspace_.AutoOptions;
    o.CaseSensitive = cb_opt_casesens->isChecked();
    o.RegEx = cb_opt_regexsearch->isChecked();
    o.WholeWords = cb_opt_wholeword->isChecked();
    o.SingleLine = cb_opt_regexsingleline->isChecked();
    o.MultiLine = cb_opt_regexmultiline->isChecked();
    o.Ungreedy = cb_opt_ungreedy->isChecked();
    o.FromCursor = cb_opt_fromcursor->isChecked();
    o.SubDirs = cb_opt_subdirs->isChecked();
    o.ReplaceConfirm = cb_opt_confirmreplace->isChecked();
    o.ReplaceRegEx = cb_opt_regexreplace->isChecked();
    // The defined folder is kept in lastFolder_, which is not stored here, so the choice would
    // come back without its folder. The WhereMode stored before stays instead.
    if (Where() != swDefinedDir)
        o.WhereMode = Where();
}

// FinishRun calls this at the end of a search, when PrepareSettings has already put the new
// entries at the top of the boxes. Searches that are refused do not reach the stored lists.
void TSearchReplaceForm::StoreHistories()
{
    TAutoOptions& o = workspace_.AutoOptions;
    o.SearchPattern = Entries(*FindHistoryBox);
    o.ReplacePattern = Entries(*ReplHistoryBox);
    o.SearchFileFilters = Entries(*cb_filefilter);
}

TSearchWhere TSearchReplaceForm::Where() const
{
    if (rb_actualfile->isChecked())
        return swCurrentFile;
    if (rb_openfiles->isChecked())
        return swOpenFiles;
    if (rb_documentdir->isChecked())
        return swDocumentDir;
    if (rb_defineddir->isChecked())
        return swDefinedDir;
    if (rb_results->isChecked())
        return swResults;
    // Also the answer when no button is checked.
    return swDirectory;
}

void TSearchReplaceForm::SetWhere(TSearchWhere where)
{
    // The order is that of the TSearchWhere values, not that on the screen, where "Defined
    // directory" stands before "Search Results". A new value needs its button at the matching
    // place.
    QRadioButton* radios[] = {rb_actualfile, rb_openfiles, rb_directory, rb_documentdir, rb_results, rb_defineddir};
    radios[where]->setChecked(true);
}

bool TSearchReplaceForm::IsFolderScope() const
{
    const TSearchWhere where = Where();
    return where == swDirectory || where == swDocumentDir || where == swDefinedDir;
}

// Read from the tool tip, because the label's text has a zero-width space after each "/" for
// wrapping and would not name an existing folder.
std::string TSearchReplaceForm::PanelDirectory() const { return Bytes(panel_directory->toolTip()); }

void TSearchReplaceForm::SetPanelDirectory(const std::string& path)
{
    // Whole, wrapped after any "/": the folder a run writes in must be seen, not guessed from its ends.
    panel_directory->setToolTip(Text(path));
    panel_directory->setText(Text(path).replace(QLatin1Char('/'), QStringLiteral("/\u200B")));
}

// ---- showing ----

void TSearchReplaceForm::ShowDialog()
{
    const TAutoOptions& o = workspace_.AutoOptions;
    SetEntries(*FindHistoryBox, o.SearchPattern);
    SetEntries(*ReplHistoryBox, o.ReplacePattern);
    SetEntries(*cb_filefilter, o.SearchFileFilters);
    // A filter already in the box, such as the one FillExtensionList built, is kept; the last one
    // used fills the box only when it is empty.
    if (!o.SearchFileFilters.empty() && cb_filefilter->currentText().isEmpty())
        cb_filefilter->setCurrentIndex(0);
    UpdateScopeControls();
    ApplyRegexRule();
    // Qt applies a modality when a window is shown, not while it is visible. reject sets it back
    // to non-modal after hiding.
    if (!isVisible())
        setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    FindHistoryBox->setFocus();
    FindHistoryBox->lineEdit()->selectAll();
}

void TSearchReplaceForm::ApplyRegexRule()
{
    // The boxes are only disabled and keep their checks, so that the user's choice returns with
    // expressions. ReadSettings must therefore not take a check mark alone as a setting that
    // applies.
    const bool regex = cb_opt_regexsearch->isChecked();
    for (QCheckBox* box : {cb_opt_ungreedy, cb_opt_regexsingleline, cb_opt_regexmultiline, cb_opt_regexreplace})
        box->setEnabled(regex);
    cb_opt_wholeword->setEnabled(!regex);
}

void TSearchReplaceForm::UpdateScopeControls()
{
    THTMLChildForm* text = ActiveText();
    rb_actualfile->setEnabled(text);
    rb_documentdir->setEnabled(text);
    // A choice that cannot be made must not stay chosen while disabled. Without a text window, or
    // without results further down, the scope falls back to the current directory.
    if (!text && (rb_actualfile->isChecked() || rb_documentdir->isChecked()))
        rb_directory->setChecked(true);
    rb_results->setEnabled(MatchGroups.Count() > 0);
    if (MatchGroups.Count() == 0 && rb_results->isChecked())
        rb_directory->setChecked(true);
    // Read after the fallbacks above, or the folder and the boxes would follow a choice that has
    // just been given up.
    const TSearchWhere where = Where();
    btn_browse->setEnabled(where == swDefinedDir);
    if (IsFolderScope()) {
        cb_opt_fromcursor->setEnabled(false);
        cb_opt_withstopoffset->setEnabled(false);
        cb_opt_subdirs->setEnabled(true);
        cb_filefilter->setEnabled(true);
        std::string folder;
        // The document's folder and the defined folder are shown when they can be. In other cases,
        // including a defined folder that has been deleted since, the host's working folder is
        // shown, and it is then the one searched.
        if (where == swDocumentDir && text)
            folder = text->FilePath();
        else if (where == swDefinedDir && !Trim(lastFolder_).empty() && IsFolder(lastFolder_))
            folder = lastFolder_;
        else if (TDocumentHost* host = DocumentHost())
            folder = host->WorkingFolder(text);
        SetPanelDirectory(AddTrailingDelimiter(folder));
    } else {
        cb_opt_subdirs->setEnabled(false);
        cb_filefilter->setEnabled(false);
        if (where == swCurrentFile && text) {
            SetPanelDirectory(text->FileName());
            // With the caret at the very start, a search from the cursor would cover the whole
            // text anyway, so the box has nothing to offer.
            cb_opt_fromcursor->setEnabled(text->GetSelectionStart(false) > 0);
            cb_opt_withstopoffset->setEnabled(text->GetSelectionLength(false) > 0);
        } else {
            SetPanelDirectory({});
            cb_opt_fromcursor->setEnabled(false);
            cb_opt_withstopoffset->setEnabled(false);
        }
    }
    // The Multiline page's box mirrors the Standard page's, or its replace would write the other line ends.
    cb_unixlinebreaks->setChecked(workspace_.Options.UnixLineBreaks);
    cb_unixlinebreaks2->setChecked(workspace_.Options.UnixLineBreaks);
}

// ---- extensions ----

void TSearchReplaceForm::FillExtensionList()
{
    std::vector<std::string> extensions;
    workspace_.Profiles.CollectExtensions(extensions);
    std::sort(extensions.begin(), extensions.end());
    // setCheckState sends itemChanged, which would rebuild the filter for each extension; it is
    // built once at the end instead.
    const QSignalBlocker quiet(clb_extensions);
    clb_extensions->clear();
    for (const std::string& ext : extensions) {
        auto* item = new QListWidgetItem(Text(ext), clb_extensions);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    cb_filefilter->setEditText(Text(BuildFileFilter()));
}

std::string TSearchReplaceForm::BuildFileFilter() const
{
    // Joins the checked items in list order: the items ".css" and ".php" give "*.css;*.php". With
    // none checked the result is "*.*", so that an empty selection does not become an empty
    // filter.
    std::string filter;
    for (int i = 0; i < clb_extensions->count(); ++i) {
        const QListWidgetItem* item = clb_extensions->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        if (!filter.empty())
            filter += ';';
        filter += "*" + Bytes(item->text());
    }
    return filter.empty() ? "*.*" : filter;
}

void TSearchReplaceForm::btn_extselactualClick()
{
    THTMLChildForm* text = ActiveText();
    // A window without a valid profile leaves the list as it is. The index is tested against both
    // ends before it is used.
    if (!text || text->ProfileIndex < 0 || text->ProfileIndex >= int(workspace_.Profiles.Count()))
        return;
    TFileProfileCollectionItem* item = workspace_.Profiles.ProfileItem(text->ProfileIndex);
    if (!item)
        return;
    const std::vector<std::string>& own = item->Profile().Extensions;
    for (int i = 0; i < clb_extensions->count(); ++i) {
        QListWidgetItem* entry = clb_extensions->item(i);
        const std::string ext = Bytes(entry->text());
        const bool on = std::any_of(own.begin(), own.end(), [&](const std::string& e) { return SameTextAscii(e, ext); });
        entry->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    cb_filefilter->setEditText(Text(BuildFileFilter()));
}

void TSearchReplaceForm::btn_extClick()
{
    const bool widen = !gb_extensions->isVisible();
    gb_extensions->setVisible(widen);
    btn_ext->setText(widen ? "<<" : ">>");
    resize(widen ? kWideWidth : kNarrowWidth, height());
}

void TSearchReplaceForm::btn_browseClick()
{
    // The panel may show a folder that has gone, so the chooser starts there only when it still
    // exists and otherwise at a place of its own.
    const std::string shown = PanelDirectory();
    const std::string chosen = ExecuteFolderDialog ? ExecuteFolderDialog(IsFolder(shown) ? shown : std::string())
                                                   : std::string();
    if (chosen.empty())
        return;
    // Remembered apart from the panel, which changes with each choice: UpdateScopeControls shows
    // this folder again when "Defined directory" is chosen later.
    lastFolder_ = AddTrailingDelimiter(chosen);
    SetPanelDirectory(lastFolder_);
}

void TSearchReplaceForm::btn_pastedirClick()
{
    const std::string text = Bytes(QApplication::clipboard()->text());
    // A text of one or two bytes is refused even where it names a folder, so "/" and ".." count as
    // no valid path.
    if (text.size() > 2 && IsFolder(text)) {
        lastFolder_ = AddTrailingDelimiter(text);
        rb_defineddir->setChecked(true);
        UpdateScopeControls();
        SetPanelDirectory(lastFolder_);
        return;
    }
    Dialogs().MessageDlg("The clipboard doesn't contain a valid path.", mtError, Btn(mbCancel), 0);
}

// ---- closing ----

void TSearchReplaceForm::reject()
{
    // The Close button, the title bar, Escape and BeginRun all come here, so the options are
    // stored in each case. The dialog is only hidden and keeps its controls for the next time.
    SaveOptions();
    // Hidden first: a modality changed while shown would leave the main window blocked.
    hide();
    setWindowModality(Qt::NonModal);
}

void TSearchReplaceForm::closeEvent(QCloseEvent* event)
{
    // Refused, because reject has its own way of hiding the dialog and would otherwise be followed
    // by a second close.
    event->ignore();
    reject();
}

void TSearchReplaceForm::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// ---- settings ----

TSearchSettings TSearchReplaceForm::ReadSettings() const
{
    TSearchSettings s;
    // Only the shown page counts. On the Multiline page case, whole words and the expression
    // settings keep the defaults of TSearchSettings, so checks left on the Standard page have no
    // effect there.
    if (SearchOptPages->currentWidget() == PageMulti) {
        // The window texts use LF breaks, so a pattern of several lines has to be brought to one
        // kind of break to match across lines.
        s.Pattern = NormalizeLineBreaks(Bytes(MemoSearch->toPlainText()));
        s.ReplaceText = NormalizeLineBreaks(Bytes(MemoReplace->toPlainText()));
        s.UnixLineBreaks = cb_unixlinebreaks2->isChecked();
    } else {
        s.Pattern = Bytes(FindHistoryBox->currentText());
        s.ReplaceText = Bytes(ReplHistoryBox->currentText());
        s.CaseSensitive = cb_opt_casesens->isChecked();
        s.RegEx = cb_opt_regexsearch->isChecked();
        // Whole words is off for expressions, whatever its box says.
        s.WholeWords = cb_opt_wholeword->isChecked() && !s.RegEx;
        s.RegExReplace = s.RegEx && cb_opt_regexreplace->isChecked();
        s.Ungreedy = s.RegEx && cb_opt_ungreedy->isChecked();
        s.SingleLine = s.RegEx && cb_opt_regexsingleline->isChecked();
        s.MultiLine = s.RegEx && cb_opt_regexmultiline->isChecked();
        s.UnixLineBreaks = cb_unixlinebreaks->isChecked();
    }
    s.Masks = SplitFileFilter(Bytes(cb_filefilter->currentText()));
    // Both flags are set only while btn_replaceClick runs. A StartSearch from elsewhere finds them
    // false and is a plain search.
    s.Replacing = replacing_;
    s.Confirm = confirm_;
    return s;
}

void TSearchReplaceForm::AddToHistory(QComboBox& box, const std::string& entry)
{
    const QString text = Text(entry);
    // Runs from the end, so that removing an entry does not move those still to be looked at. Case
    // is ignored: adding "foo" to a list with "Foo" leaves only "foo", now at the top.
    for (int i = box.count(); i-- > 0;)
        if (box.itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            box.removeItem(i);
    box.insertItem(0, text);
    while (box.count() > int(kHistorySize))
        box.removeItem(box.count() - 1);
    // Removing the current entry above can have changed the edit line; this puts the entry just
    // added back into it.
    box.setCurrentIndex(0);
}

void TSearchReplaceForm::PrepareSettings()
{
    // Starts from fresh settings, so no offsets of an earlier search remain. StartSearch adds
    // those of the selection or cursor afterwards.
    Settings = ReadSettings();
    // Emptied first, and filled only with a plain pattern from the Standard page: QuickSearch
    // takes its text literally, so an expression would mean something else there.
    host_.SetQuickSearchText({});
    if (SearchOptPages->currentWidget() != PageMulti) {
        AddToHistory(*FindHistoryBox, Settings.Pattern);
        if (!Settings.RegEx)
            host_.SetQuickSearchText(Settings.Pattern);
        if (!Settings.ReplaceText.empty())
            AddToHistory(*ReplHistoryBox, Settings.ReplaceText);
    }
    const std::string filter = Bytes(cb_filefilter->currentText());
    if (!filter.empty())
        AddToHistory(*cb_filefilter, filter);
}

// ---- the result list ----

void TSearchReplaceForm::ClearResults()
{
    MatchGroups.Clear();
    // Filled right after the groups are deleted, so that the list does not go on showing rows of
    // groups that no longer exist.
    FillResultList(host_.ResultList());
    Counters = {};
}

void TSearchReplaceForm::FillResultList(TSearchResultList* list)
{
    if (list)
        list->Fill();
}

void TSearchReplaceForm::ShiftMatches(TMatchCollectionItem* match, int64_t delta, bool remove)
{
    MatchGroups.ShiftMatches(match, delta, remove);
}

void TSearchReplaceForm::RemoveReplacedMatches() { MatchGroups.RemoveReplacedMatches(); }

void TSearchReplaceForm::AdjustForEdit(QObject* window, int32_t start, int32_t extent)
{
    auto* text = qobject_cast<THTMLChildForm*>(window);
    // The editor tells of a text replaced whole (a load, a reload, everything deleted) as an empty change at 0.
    const bool wholeText = extent == 0 && start == 0;
    // Changes from the confirming loop or from SetWindowText are left to the code that makes them,
    // and during a run the groups belong to the run. An empty change anywhere but at 0 moves
    // nothing.
    if (!text || ReplaceLoopRunning || ownEdit_ || run_ || MatchGroups.Count() == 0 || (extent == 0 && !wholeText))
        return;
    TMatchGroupCollectionItem* group = MatchGroups.FindByWindow(window, text->FileName());
    if (!group)
        return;
    // 2 stands for rows that went or changed so much that the list must be filled anew; for other
    // outcomes a repaint is enough. Deleting the whole group counts as 2, hence the starting
    // value.
    int outcome = 2;
    if (wholeText)
        // Its matches were found in a text that is gone: none of them can stand.
        MatchGroups.Delete(group);
    else
        outcome = MatchGroups.AdjustForEdit(group, start, extent);
    TSearchResultList* list = host_.ResultList();
    if (!list)
        return;
    if (outcome == 2)
        list->Fill();
    else
        list->viewport()->update();
}

TMatchGroupCollectionItem* TSearchReplaceForm::GroupForWindow(QObject* window, const std::string& fileName)
{
    if (TMatchGroupCollectionItem* group = MatchGroups.FindByWindow(window, fileName))
        return group;
    TMatchGroupCollectionItem& group = MatchGroups.Add(fileName);
    group.Window = window;
    // The window is tested first: with neither a window given nor one active, two null pointers
    // would compare as equal.
    group.Opened = window && window == ActiveText();
    return &group;
}

TMatchGroupCollectionItem* TSearchReplaceForm::GroupForFile(const std::string& fileName)
{
    if (TMatchGroupCollectionItem* group = MatchGroups.FindByFileName(fileName))
        return group;
    TMatchGroupCollectionItem& group = MatchGroups.Add(fileName);
    THTMLChildForm* active = ActiveText();
    group.Opened = active && active->FileName() == fileName;
    return &group;
}

void TSearchReplaceForm::SelectMatch(TMatchCollectionItem* match, TSearchResultList* list)
{
    if (!match)
        return;
    // Selects in whichever text window is active, without checking that the match belongs to it.
    // The caller must have activated the right window first.
    if (THTMLChildForm* text = ActiveText()) {
        // SelStart counts from 1 and the editor from 0: a match with SelStart 11 and SelLength 4
        // selects from 10 to 14. The lower bound keeps a SelStart of 0 from becoming -1.
        const int32_t start = int32_t(std::max<int64_t>(match->SelStart - 1, 0));
        text->Editor->SetSel(start, start + int32_t(match->SelLength), true);
        text->Editor->ScrollCaretIntoView(start + int32_t(match->SelLength));
    }
    if (list)
        list->SelectRow(list->Model().RowOf(match));
}

std::string TSearchReplaceForm::GetReplaceText(const TMatchCollectionItem& match) const
{
    return ::GetReplaceText(Settings, match);
}

std::optional<TPageBytes> TSearchReplaceForm::GetReplaceBytes(const TMatchCollectionItem& match,
                                                              THTMLChildForm& window) const
{
    const TTextPage page = PageOf(window);
    std::optional<std::string> bytes = ::GetReplaceBytes(Settings, match, page);
    if (!bytes) {
        // Through the editor, which tells the user what the page lacks.
        window.Editor->DocumentBytes(Settings.ReplaceText);
        return std::nullopt;
    }
    return TPageBytes(std::move(*bytes), page.Page);
}

bool TSearchReplaceForm::ApplyReplacements(const TMatchGroupCollectionItem& group, const std::string& text,
                                           std::string& out)
{
    return ::ApplyReplacements(Settings, group, text, out, Counters);
}

// ---- runs ----

void TSearchReplaceForm::btn_searchClick() { StartSearch(false); }

void TSearchReplaceForm::btn_replaceClick()
{
    // The flags reach the run only through ReadSettings, so they are set before StartSearch and
    // cleared after it. By then Settings holds its own copy, which FinishRun consults when the run
    // ends.
    replacing_ = true;
    confirm_ = SearchOptPages->currentWidget() == PageMulti ? cb_opt_confirmreplace2->isChecked()
                                                             : cb_opt_confirmreplace->isChecked();
    // With confirmation each match will be asked about later, so no question is needed now.
    // Without it the replacement begins only after OK.
    if (confirm_ || Dialogs().MessageDlg("Replace without confirmation?", mtConfirmation, Btn(mbOK) | Btn(mbCancel),
                                         0) == mrOk)
        StartSearch(false);
    replacing_ = false;
    confirm_ = false;
}

// Returns false when nothing was started: a run is still going, the pattern is empty or the
// expression does not compile. These tests come before PrepareSettings and ClearResults, so a
// refusal leaves histories and results alone. With wait it returns after FinishRun has done its
// work.
bool TSearchReplaceForm::StartSearch(bool wait, const std::function<bool()>& stop)
{
    ReplaceLoopRunning = false;
    if (run_)
        return false;
    const TSearchSettings read = ReadSettings();
    if (read.Pattern.empty()) {
        Dialogs().MessageDlg("Please define a search string.", mtInformation, Btn(mbOK), 0);
        return false;
    }
    // An expression that does not compile is reported while the dialog is still open; the results stay.
    std::unique_ptr<TTextSearcher> searcher;
    try {
        searcher = std::make_unique<TTextSearcher>(read);
    } catch (const ERegExpr& e) {
        Dialogs().MessageDlgFmt("Invalid regular expression: %s (at offset %d)", {e.Reason(), int64_t(e.Offset())},
                                mtError, Btn(mbOK), 0);
        return false;
    }
    TSearchRunRequest request;
    const TSearchWhere where = Where();
    THTMLChildForm* active = ActiveText();
    std::vector<QPointer<THTMLChildForm>> windows;
    // The texts of these windows, numbered as the run will name them.
    const auto take = [&](THTMLChildForm* window) {
        // The number is the place the window is about to get in windows, so the two additions must
        // stay together and in this order. FinishRun and ApplyWindowTexts find the window again by
        // it.
        request.Windows.push_back(
            {windows.size(), window->FileName(), window->GetDocumentBytes().Bytes(), FileIdOf(window->FileName()), PageOf(*window)});
        windows.emplace_back(window);
    };
    // Every named window: a file met under another name (a linked folder) may be one of them.
    const auto takeNamed = [&] {
        for (THTMLChildForm* window : TextWindows())
            if (!window->FileName().empty())
                take(window);
    };
    std::vector<std::string> resultFiles, resultRoots;
    // Copied now, because ClearResults below deletes the groups whose files a search in the
    // results has to go through.
    for (size_t i = 0; i < MatchGroups.Count(); ++i) {
        resultFiles.push_back(MatchGroups.Items(i)->Filename);
        resultRoots.push_back(MatchGroups.Items(i)->Root);
    }

    PrepareSettings();
    if (where == swCurrentFile && active) {
        const int32_t selStart = active->GetSelectionStart(false);
        // The selection takes precedence over the cursor. When the box is checked but nothing is
        // selected, the cursor's box decides.
        if (cb_opt_withstopoffset->isChecked() && active->GetSelectionLength(false) > 0) {
            // Offsets count from 1 and include both ends: a selection starting at 10 with length 5
            // gives 11 to 15.
            Settings.StartOffset = selStart + 1;
            Settings.StopOffset = selStart + int64_t(active->GetSelectionLength(false));
            Settings.StopActive = true;
        } else if (cb_opt_fromcursor->isChecked()) {
            Settings.StartOffset = selStart + 1;
        }
    }
    ClearResults();
    // The searcher was compiled before the offsets were known, so they are handed to it
    // separately.
    searcher->SetRange(Settings.StartOffset, Settings.StopOffset, Settings.StopActive);
    request.Searcher = std::move(searcher);
    switch (where) {
    case swCurrentFile:
        request.Kind = TSearchRunKind::Texts;
        // Without an active text window the run simply has no texts and ends with nothing found.
        if (active)
            take(active);
        break;
    case swOpenFiles:
        request.Kind = TSearchRunKind::Texts;
        for (THTMLChildForm* window : TextWindows())
            take(window);
        break;
    case swResults:
        request.Kind = TSearchRunKind::Files;
        request.Files = resultFiles;
        request.FileRoots = resultRoots;
        takeNamed();
        break;
    default: {
        request.Kind = TSearchRunKind::Folder;
        request.Folder = CleanFolder(PanelDirectory());
        request.SubDirs = cb_opt_subdirs->isChecked();
        // With no folder there is no file that could turn out to be one of the windows, so their
        // texts are not copied.
        if (!request.Folder.empty())
            takeNamed();
        break;
    }
    }
    request.WriteFile = WriteFile;
    request.MatchCap = MatchCap;
    BeginRun(std::move(request), wait, false);
    // Set after the worker has started, which is early enough: the run itself does not use these
    // lists, and its end is posted, so FinishRun cannot run before control returns to the event
    // loop or reaches WaitForRun below.
    run_->Windows = std::move(windows);
    run_->Active = active;
    if (wait)
        WaitForRun(stop);
    return true;
}

// Replaces the listed matches with the Settings in force. Each group is tied to an open window or
// left to its file, then all groups move into the run; FinishRun brings back what the run leaves.
void TSearchReplaceForm::ReplaceAllWithoutConfirmation()
{
    if (run_)
        return;
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::ReplaceGroups;
    request.Settings = Settings;
    std::vector<QPointer<THTMLChildForm>> windows;
    const std::vector<THTMLChildForm*> open = TextWindows();
    for (size_t i = 0; i < MatchGroups.Count(); ++i) {
        TMatchGroupCollectionItem* group = MatchGroups.Items(i);
        auto* window = qobject_cast<THTMLChildForm*>(group->Window.data());
        // A window remembered by the group counts only while it is still among the open ones;
        // otherwise one is looked for by its file.
        if (!window || std::find(open.begin(), open.end(), window) == open.end()) {
            // The window showing the group's file, under whatever name it was opened.
            window = nullptr;
            const TFileId id = FileIdOf(group->Filename);
            for (THTMLChildForm* w : open) {
                if (w->FileName().empty())
                    continue;
                const TFileId own = FileIdOf(w->FileName());
                // When both identities are known they alone decide, so a file opened through a
                // link is found and equal names do not matter. Names are compared only when either
                // identity is unknown.
                if (own.Known() && id.Known() ? own == id : w->FileName() == group->Filename)
                    window = w;
            }
        }
        if (!window) {
            // GroupWindows needs an entry for each group, in the groups' order, so a group without
            // a window gets one too and is replaced in its file.
            request.GroupWindows.push_back(std::string::npos);
            continue;
        }
        // Taken before the text is added, so it is the index that text will have in
        // request.Windows. The number inside the text refers to windows instead; both lists grow
        // together.
        request.GroupWindows.push_back(request.Windows.size());
        request.Windows.push_back({windows.size(), window->FileName(), window->GetDocumentBytes().Bytes(), {}, PageOf(*window)});
        windows.emplace_back(window);
    }
    // Moved, not copied: MatchGroups is empty until FinishRun, and the list is refilled at once to
    // show that.
    request.Groups.TakeFrom(MatchGroups);
    FillResultList(host_.ResultList());
    request.WriteFile = WriteFile;
    BeginRun(std::move(request), false, true);
    run_->Windows = std::move(windows);
}

void TSearchReplaceForm::BeginRun(TSearchRunRequest request, bool wait, bool replaceAll)
{
    run_ = std::make_unique<TRunState>();
    run_->Id = ++runId_;
    run_->ReplaceAll = replaceAll;
    run_->Waited = wait;
    run_->Run = std::make_unique<TSearchRun>(std::move(request));
    // The dialog goes before the main window is disabled; reject also stores the options and ends
    // the dialog's modality.
    if (isVisible())
        reject();
    if (!wait) {
        // The run works on copies of the window texts. An edit made meanwhile would be overwritten
        // when the new text is set, so the user is kept out until FinishRun.
        if (QWidget* main = host_.MainWindow())
            main->setEnabled(false);
        // Not a child of the main window, which is disabled while the run goes.
        run_->Progress = std::make_unique<TSRProgressForm>();
        run_->Progress->Label_progress->setText(Text(Phrases().Translate("Searching") + "..."));
        run_->Progress->OnCancel = [this] { CancelRun(); };
        run_->Progress->show();
        run_->Timer = std::make_unique<QTimer>();
        // The raw pointer stays valid in the callback, because the timer belongs to the same state
        // and is destroyed with it.
        TRunState* state = run_.get();
        connect(run_->Timer.get(), &QTimer::timeout, this,
                [state] { state->Progress->SetFile(state->Run->CurrentFile()); });
        // The worker touches no widgets, so the name of its present file is fetched from here, ten
        // times a second.
        run_->Timer->start(100);
    }
    const uint64_t id = run_->Id;
    // The callback comes on the worker's thread, so FinishRun is queued to the dialog's own. When
    // the thread cannot start, the callback comes all the same, and the reason reaches the user
    // through RunReport; that is why the return value is not needed.
    run_->Run->Start([this, id] { QMetaObject::invokeMethod(this, [this, id] { FinishRun(id); }, Qt::QueuedConnection); });
}

void TSearchReplaceForm::CancelRun()
{
    // Only asks the run to stop. Its end is still posted, and FinishRun shows what had been found
    // by then.
    if (run_)
        run_->Run->Cancel();
}

void TSearchReplaceForm::WaitForRun(const std::function<bool()>& stop)
{
    if (!run_)
        return;
    // Blocks the calling thread and handles no events, so stop is the only way to end the run
    // early from here. It is asked about every 5 milliseconds; calling Cancel repeatedly just sets
    // the same flag.
    if (stop)
        while (!run_->Run->Finished()) {
            if (stop())
                run_->Run->Cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    run_->Run->Wait();
    // Called directly, since the posted call cannot arrive while this thread waits. When it does
    // arrive, FinishRun finds no run or another Id and returns.
    FinishRun(run_->Id);
}

void TSearchReplaceForm::FinishRun(uint64_t id)
{
    if (!run_ || run_->Id != id)
        return;
    // The callback that led here was made by the worker itself, which may still be ending its
    // thread.
    run_->Run->Wait();
    // run_ is empty from here on, so that code called below, such as the host's loop or a message
    // box, can start a new run. The old one lives in state until the end of this method.
    const std::unique_ptr<TRunState> state = std::move(run_);
    TSearchRunResult& result = state->Run->Result();
    if (state->ReplaceAll) {
        MatchGroups.TakeFrom(result.Groups);
        // Only the replaced count is added: files searched and matches found still describe the
        // search these groups came from.
        Counters.MatchesReplaced += result.Counters.MatchesReplaced;
    } else {
        // The worker knows windows only by number; here the numbers become windows again. One
        // closed meanwhile gives null, and its group is then known by file name alone.
        for (const auto& [group, window] : result.GroupWindows)
            if (window < state->Windows.size())
                group->Window = state->Windows[window].data();
        THTMLChildForm* active = state->Active.data();
        for (size_t i = 0; i < result.Groups.Count(); ++i) {
            TMatchGroupCollectionItem& g = *result.Groups.Items(i);
            g.Opened = active && (g.Window == active || (g.Window.isNull() && active->FileName() == g.Filename));
        }
        MatchGroups.TakeFrom(result.Groups);
        Counters = result.Counters;
        StoreHistories();
    }
    // After the groups and Counters were taken over: it deletes finished groups from MatchGroups
    // and adds to Counters, which the assignment above would wipe out.
    ApplyWindowTexts(result, state->Windows);
    MatchGroups.DropEmptyGroups();
    if (!state->ReplaceAll)
        MatchGroups.Sort();
    if (state->Progress)
        state->Progress->hide();
    if (QWidget* main = host_.MainWindow()) {
        main->setEnabled(true);
        // The dialog and the progress window are gone: the keys go back to the main window.
        if (!state->Waited)
            main->activateWindow();
    }
    host_.ShowSearchCounters(Counters);
    // Built after ApplyWindowTexts, which may have added windows closed meanwhile to the failures.
    lastReport_ = RunReport(result, state->Run->Request().MatchCap);
    ClosingSteps(!state->ReplaceAll && Settings.Replacing && Settings.Confirm);
    // Shown last, when the main window and the list are usable again. A waited run shows no
    // message, and its report just stays in lastReport_.
    if (!lastReport_.empty() && !state->Waited)
        Dialogs().MessageDlg(lastReport_, mtWarning, Btn(mbOK), 0);
}

void TSearchReplaceForm::ClosingSteps(bool confirmLoop)
{
    if (confirmLoop) {
        // Keeps AdjustForEdit from shifting matches for the edits that the loop itself makes.
        ReplaceLoopRunning = true;
        FillResultList(host_.ResultList());
        host_.ReplaceMatchesConfirmed();
        ReplaceLoopRunning = false;
        RemoveReplacedMatches();
    }
    FillResultList(host_.ResultList());
    host_.RefreshSearchActions();
}

void TSearchReplaceForm::ApplyWindowTexts(TSearchRunResult& result, const std::vector<QPointer<THTMLChildForm>>& windows)
{
    const std::vector<THTMLChildForm*> open = TextWindows();
    for (TWindowReplacement& r : result.WindowTexts) {
        THTMLChildForm* window = r.Window < windows.size() ? windows[r.Window].data() : nullptr;
        // A window can be closed without being destroyed yet, so a pointer that is not null is
        // still looked up among the open ones. The group of a closed window is not deleted, and
        // its matches stay listed.
        if (!window || std::find(open.begin(), open.end(), window) == open.end()) {
            result.Failed.emplace_back(r.Group ? r.Group->Filename : std::string(),
                                       Phrases().Translate("The document window was closed."));
            continue;
        }
        SetWindowText(*window, r.Text);
        // Counted only now that the window has its new text, so a closed window adds nothing.
        Counters.MatchesReplaced += r.Replaced;
        MatchGroups.Delete(r.Group);
    }
}

std::string TSearchReplaceForm::RunReport(const TSearchRunResult& result, int64_t matchCap) const
{
    // Stands alone, as nothing else can have happened. Apart from this the report gathers one
    // paragraph for each kind of trouble and is empty when there was none.
    if (!result.NotStarted.empty())
        return Phrases().TranslateFmt("The search could not be started (%s). Nothing was searched or changed.",
                                      {result.NotStarted});
    std::string report;
    std::vector<std::string> failed;
    for (const auto& [file, reason] : result.Failed)
        failed.push_back(file.empty() ? reason : file + ": " + reason);
    AppendFiles(report, Phrase("These files could not be written; their matches stay listed:"), failed);
    AppendFiles(report, Phrase("These files hold a NUL character or are no text; they were searched but not rewritten:"),
                result.Skipped);
    AppendFiles(report, Phrase("The expression reached its match limit in these files; the rest of each was not searched:"),
                result.LimitHit);
    std::vector<std::string> notSearched, leftAsTheyWere;
    for (const auto& [file, reason] : result.Left) {
        if (reason == TLeftReason::TooLarge) {
            notSearched.push_back(file);
            continue;
        }
        // The last text serves for every reason not named before it, which now means Incomplete. A
        // new TLeftReason needs its own branch, or it would be reported as a search that stopped
        // early.
        const char* why = reason == TLeftReason::OutsideFolder
                              ? Phrase("it lies outside the folder searched, reached through a link")
                          : reason == TLeftReason::CodePage
                              ? Phrase("its code page cannot hold a character of the replacement")
                          : reason == TLeftReason::Changed
                              ? Phrase("it changed since the search, and its matches are no longer those listed")
                              : Phrase("the search stopped inside it, so not all of its matches are known");
        // An unnamed document has no file name, so the reason is given without one.
        leftAsTheyWere.push_back(file.empty() ? Phrases().Translate(why) : file + ": " + Phrases().Translate(why));
    }
    AppendFiles(report, Phrase("These files are larger than 2 GiB and were not searched:"), notSearched);
    std::vector<std::string> unreadable;
    for (const auto& [file, reason] : result.Unreadable)
        unreadable.push_back(file + ": " + reason);
    AppendFiles(report, Phrase("These files could not be read:"), unreadable);
    AppendFiles(report, Phrase("These files were searched but left as they were:"), leftAsTheyWere);
    if (result.MatchCap) {
        if (!report.empty())
            report += "\n\n";
        report += Phrases().TranslateFmt("The search stopped after %d matches.", {matchCap});
    }
    return report;
}

// ---- the quick search and the replacements of one file ----

bool TSearchReplaceForm::QuickSearch(const std::string& text, int32_t position)
{
    // Searches the active window in the calling thread, without a worker or a run. The result says
    // whether the text occurs at all, even when the user declines to go back to the first match.
    THTMLChildForm* active = ActiveText();
    if (!active || run_)
        return false;
    // Settings is reused rather than made anew, so what the dialog's last search left there has to
    // be switched off for a plain search of the whole text.
    Settings.CaseSensitive = Settings.WholeWords = Settings.RegEx = false;
    Settings.StartOffset = Settings.StopOffset = 0;
    Settings.StopActive = false;
    Settings.Pattern = text;
    ClearResults();
    QWidget* main = host_.MainWindow();
    if (main)
        main->setEnabled(false);
    try {
        TTextSearcher searcher(Settings);
        TMatchGroupCollectionItem* group = GroupForWindow(active, active->FileName());
        ++Counters.FilesSearched;
        // The rows show the text searched, whatever the document becomes.
        auto searched = std::make_shared<const std::string>(active->GetDocumentBytes().Bytes());
        searcher.Search(*searched, *group, Counters, true, nullptr, PageOf(*active).Page);
        group->SetSourceText(std::move(searched));
    } catch (const std::exception&) {
        // A plain search raises nothing; what was found stands.
    }
    if (main)
        main->setEnabled(true);
    MatchGroups.DropEmptyGroups();
    MatchGroups.Sort();
    FillResultList(host_.ResultList());
    host_.ShowSearchCounters(Counters);
    bool found = false;
    // A group without matches has been dropped above, so one group left means that something was
    // found.
    if (MatchGroups.Count() == 1 && MatchGroups.Items(0)->Count() > 0) {
        found = true;
        TMatchGroupCollectionItem* group = MatchGroups.Items(0);
        TMatchCollectionItem* next = nullptr;
        // Takes the first match whose SelStart is greater than position: for position 10 a match
        // at 11 is taken and one at 10 is passed over.
        for (size_t i = 0; i < group->Count() && !next; ++i)
            if (group->Items(i)->SelStart > position)
                next = group->Items(i);
        if (!next && Dialogs().MessageDlg("End of Document reached. Select first match?", mtConfirmation,
                                          Btn(mbYes) | Btn(mbNo), 0) == mrYes)
            next = group->Items(0);
        if (next)
            SelectMatch(next, host_.ResultList());
    }
    host_.RefreshSearchActions();
    return found;
}

void TSearchReplaceForm::ReplaceInGroupFile(TMatchGroupCollectionItem* group)
{
    // The caller's pointer may be of a group deleted meanwhile, so it is looked up by address
    // before anything in it is read.
    if (!group || MatchGroups.IndexOf(group) < 0)
        return;
    if (group->Incomplete) {
        // Replacing only the matches known would leave the rest of the file's as they were.
        Dialogs().MessageDlgFmt("The search stopped inside \"%s\", so not all of its matches are known; nothing was replaced.",
                                {group->Filename}, mtWarning, Btn(mbOK), 0);
        return;
    }
    // Copied before a window is opened or activated, as the group may be gone afterwards.
    const QPointer<QObject> own = group->Window;
    const std::string fileName = group->Filename;
    if (auto* window = qobject_cast<THTMLChildForm*>(own.data())) {
        workspace_.Area.setActiveSubWindow(window);
        window->show();
    } else {
        host_.OpenFileWindow(fileName);
    }
    // Opening may have shifted or dropped the group: look for it again.
    group = MatchGroups.IndexOf(group) >= 0 ? group : nullptr;
    THTMLChildForm* active = ActiveText();
    // Opening can fail or bring up another document, so the active window must be the group's own
    // or show its file. Unnamed documents all share the name "", which is therefore not accepted
    // as a match.
    if (!group || !active || !(active == own.data() || (!fileName.empty() && active->FileName() == fileName)))
        return;
    // The window may show a text that changed since the search: it is searched again first.
    const std::string text = active->GetDocumentBytes().Bytes();
    TMatchGroupCollectionItem fresh;
    // Starts as changed, so that an exception during the new search ends in the refusal below and
    // not in a replacement.
    TRecheck recheck = TRecheck::Changed;
    try {
        TTextSearcher searcher(Settings);
        recheck = RecheckGroup(searcher, *group, text, PageOf(*active).Page, fresh);
    } catch (const std::exception&) {
        // The expression compiled for the search; should it fail now, nothing is replaced.
    }
    if (recheck == TRecheck::Changed) {
        Dialogs().MessageDlgFmt("\"%s\" changed since the search, and its matches are no longer those listed; nothing was replaced.",
                                {fileName}, mtWarning, Btn(mbOK), 0);
        return;
    }
    std::string replaced;
    // Replaces the matches of fresh, whose offsets were found in this very text; those of group
    // may belong to an older one. When there is nothing to change, the window and the group stay
    // as they are.
    if (::ApplyReplacements(Settings, fresh, text, replaced, Counters, PageOf(*active))) {
        SetWindowText(*active, replaced);
        // Its matches have been replaced and its offsets no longer fit the new text. SetWindowText
        // does not remove the group, as AdjustForEdit ignores the dialog's own changes.
        MatchGroups.Delete(group);
    }
}
