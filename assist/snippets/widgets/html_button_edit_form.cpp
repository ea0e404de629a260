/*
 * Edits one tag or the texts of one page through widgets that are filled by SetTag or SetPage and
 * read back by GetTag or GetPage. SetTag also keeps a copy of the tag, from which GetTag takes the
 * values the user did not change, so they do not pass through the widgets' text conversion.
 * Language texts live in the rows of the list while the form is open, and the boxes below it edit
 * the current row. Languages, script engines and shortcut uses should be set before the item,
 * because loading it reads them.
 */
#include "html_button_edit_form.h"
#include "assist/webutil/web_func.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include "platform/virtual_keys.h"
#include "settings/ui/phrase_translator.h"
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shared by the validator and the line edit's maximum length, so that both agree.
constexpr int kMaxSteno = 15;

bool IsAsciiLetter(QChar c)
{
    // Compares with the ASCII ranges because QChar::isLetter would also accept accented and
    // non-Latin letters.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A line edit's bytes: its text when the user changed it, else what it was given.
std::string EditedBytes(const QLineEdit& edit, const std::string& original)
{
    return edit.isModified() ? QStringToBytes(edit.text()) : original;
}

std::string EditedBytes(const QPlainTextEdit& memo, const std::string& original)
{
    // The modified flag of a memo belongs to its document. toPlainText gives LF line breaks, so an
    // untouched text has to come from original to keep its own.
    return memo.document()->isModified() ? QStringToBytes(memo.toPlainText()) : original;
}

void SetLine(QLineEdit& edit, const std::string& text)
{
    edit.setText(BytesToQString(text));
    // EditedBytes tells the user's edits by this flag, so loaded text must count as unmodified.
    edit.setModified(false);
}

// A label named for the translator, captioning buddy.
QLabel* Label(QWidget* parent, const char* name, QWidget* buddy)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // The buddy receives the focus when the label's "&" key is pressed. addRow sets one itself
    // just for labels it creates from a string.
    label->setBuddy(buddy);
    return label;
}

// A row of the form: the named label captioning buddy, beside field (buddy itself unless given).
QLabel* AddRow(QFormLayout& form, QWidget* parent, const char* name, QWidget* buddy, QLayout* field = nullptr)
{
    // The label comes back without a text; the caller sets it. With a field layout, such as the
    // file row, buddy is the widget inside it that takes the focus.
    QLabel* label = Label(parent, name, buddy);
    if (field)
        form.addRow(label, field);
    else
        form.addRow(label, buddy);
    return label;
}

void SetMemo(QPlainTextEdit& memo, const std::string& text)
{
    memo.setPlainText(BytesToQString(text));
    memo.document()->setModified(false);
}

} // namespace

QValidator::State TStenoValidator::validate(QString& input, int&) const
{
    // Invalid makes the line edit refuse the keystroke. An empty input passes all the tests, so a
    // tag may go without a mnemonic.
    if (input.size() > kMaxSteno)
        return Invalid;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        // A digit is refused in first place only: "h1" passes, "1h" does not.
        if (!IsAsciiLetter(c) && !(i > 0 && c >= '0' && c <= '9'))
            return Invalid;
    }
    // Changes the text in place, so capitals turn small as they are typed. The length stays the
    // same for ASCII, so the cursor position needs no change.
    input = input.toLower();
    return Acceptable;
}

THTMLButtonEditForm::THTMLButtonEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("HTMLButtonEditForm");
    setWindowTitle("Tag/Snippet");
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl");
    // The order of the tabs must match TPage, whose values are used as tab indexes.
    pages_->addTab(BuildGeneral(), "&General");
    pages_->addTab(BuildData(), "&Data");
    pages_->addTab(BuildInfos(), "&Infos");
    layout->addWidget(pages_, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(this);
    ok->setObjectName("btn_ok");
    ok->setText("&Ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("btn_cancel");
    cancel->setText("&Cancel");
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // One page with one tag, the slot for SetTag's copy. Creating it here keeps GetItem(0) valid
    // in GetTag even if SetTag was never called.
    original_.Add().HTMLTags().Add();
    // Comes last because the widgets must exist and have their names before they are translated.
    Phrases().TranslateForm(this);
}

QWidget* THTMLButtonEditForm::BuildGeneral()
{
    auto* page = new QWidget;
    page->setObjectName("tab_general");
    auto* form = new QFormLayout(page);
    title_ = new QLineEdit(page);
    title_->setObjectName("edt_title");
    steno_ = new QLineEdit(page);
    steno_->setObjectName("edt_steno");
    steno_->setMaxLength(kMaxSteno);
    steno_->setValidator(new TStenoValidator(steno_));
    shortcut_ = new QComboBox(page);
    shortcut_->setObjectName("cb_shortcut");
    shortcut_->setIconSize(QSize(20, 12));
    // Row 0 stands for no shortcut, so a row is the position in TagShortCuts() plus 1 wherever the
    // two are converted.
    shortcut_->addItem(BytesToQString(Phrases().Translate("None")));
    for (uint16_t value : TagShortCuts())
        shortcut_->addItem(BytesToQString(ShortCutToText(value)));
    type_ = new QComboBox(page);
    type_->setObjectName("cb_type");
    // The rows follow the values 0, 1 and 2 of THTMLTagMode, so the current index can serve as the
    // Mode.
    for (const char* mode : {Phrase("Internal"), Phrase("File"), Phrase("ActiveScript")})
        type_->addItem(BytesToQString(Phrases().Translate(mode)));
    file_ = new QLineEdit(page);
    file_->setObjectName("edt_file");
    fileButton_ = new QToolButton(page);
    fileButton_->setObjectName("btn_file");
    fileButton_->setText("...");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(fileButton_);
    engine_ = new QComboBox(page);
    engine_->setObjectName("cb_scriptlanguage");
    AddRow(*form, page, "lbl_title", title_)->setText("&Title");
    AddRow(*form, page, "lbl_steno", steno_)->setText("&Mnemonic");
    AddRow(*form, page, "lbl_shortcut", shortcut_)->setText("&Shortcut");
    AddRow(*form, page, "lbl_type", type_)->setText("T&ype");
    AddRow(*form, page, "lbl_file", file_, fileRow)->setText("&File");
    AddRow(*form, page, "lbl_scriptlanguage", engine_)->setText("&ActiveScript language");
    // activated fires for the user's choice and not for setCurrentIndex, so loading a tag does not
    // move a shortcut use by itself.
    connect(shortcut_, &QComboBox::activated, this, &THTMLButtonEditForm::ShortCutChosen);
    // Connected after the rows are added: the first addItem changes the current index, and
    // TypeChosen would then reach for memos that BuildData has not created yet.
    connect(type_, &QComboBox::currentIndexChanged, this, &THTMLButtonEditForm::TypeChosen);
    connect(fileButton_, &QToolButton::clicked, this, &THTMLButtonEditForm::BrowseFile);
    return page;
}

QWidget* THTMLButtonEditForm::BuildData()
{
    auto* page = new QWidget;
    page->setObjectName("tab_data");
    auto* layout = new QVBoxLayout(page);
    begin_ = new QPlainTextEdit(page);
    begin_->setObjectName("memo_begin");
    end_ = new QPlainTextEdit(page);
    end_->setObjectName("memo_end");
    QLabel* first = Label(page, "lbl_begin", begin_);
    first->setText("&First Part");
    QLabel* second = Label(page, "lbl_end", end_);
    second->setText("&Second Part");
    layout->addWidget(first);
    layout->addWidget(begin_, 1);
    layout->addWidget(second);
    layout->addWidget(end_, 1);
    return page;
}

QWidget* THTMLButtonEditForm::BuildInfos()
{
    auto* page = new QWidget;
    page->setObjectName("tab_infos");
    auto* layout = new QVBoxLayout(page);
    infos_ = new QTreeWidget(page);
    infos_->setObjectName("lv_infos");
    infos_->setRootIsDecorated(false);
    // Columns 0, 1 and 2 are addressed by number when rows are filled, edited and copied, so this
    // order is fixed.
    infos_->setHeaderLabels({"Language", "Caption", "Hint"});
    layout->addWidget(infos_, 1);
    auto* form = new QFormLayout;
    language_ = new QComboBox(page);
    language_->setObjectName("cb_language");
    caption_ = new QLineEdit(page);
    caption_->setObjectName("edt_caption");
    hint_ = new QLineEdit(page);
    hint_->setObjectName("edt_hint");
    AddRow(*form, page, "lbl_language", language_)->setText("&Language");
    AddRow(*form, page, "lbl_caption", caption_)->setText("Ca&ption");
    AddRow(*form, page, "lbl_hint", hint_)->setText("&Hint");
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(page);
    add_->setObjectName("btn_add");
    add_->setText("&Add");
    delete_ = new QPushButton(page);
    delete_->setObjectName("btn_delete");
    delete_->setText("D&elete");
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(infos_, &QTreeWidget::currentItemChanged, this, &THTMLButtonEditForm::InfoSelected);
    // activated and textEdited report the user's actions, not the setCurrentIndex and setText
    // calls with which InfoSelected loads a row.
    connect(language_, &QComboBox::activated, this, &THTMLButtonEditForm::InfoEdited);
    connect(caption_, &QLineEdit::textEdited, this, &THTMLButtonEditForm::InfoEdited);
    connect(hint_, &QLineEdit::textEdited, this, &THTMLButtonEditForm::InfoEdited);
    connect(add_, &QPushButton::clicked, this, &THTMLButtonEditForm::AddInfo);
    connect(delete_, &QPushButton::clicked, this, &THTMLButtonEditForm::DeleteInfo);
    return page;
}

void THTMLButtonEditForm::SetScriptEngines(const std::vector<TScriptEngineInfo>& engines)
{
    // Drops the current choice along with entries SetTag added for unknown engines, so this has to
    // run before SetTag.
    engine_->clear();
    for (const TScriptEngineInfo& e : engines)
        AddEngine(e);
    // Adding the first item to an empty box selects it. Without this reset, a tag that names no
    // engine could be given the first one.
    engine_->setCurrentIndex(-1);
}

void THTMLButtonEditForm::AddEngine(const TScriptEngineInfo& engine)
{
    QPixmap mark(12, 12);
    // Green marks an installed engine, gray one that is only named.
    mark.fill(engine.Installed ? QColor(0, 128, 0) : QColor(128, 128, 128));
    engine_->addItem(QIcon(mark), BytesToQString(engine.Name));
}

QColor THTMLButtonEditForm::ShortCutColor(int entry) const
{
    // entry is a position in TagShortCuts(), not a row of the box. One outside the table counts as
    // unused and gives green.
    const int uses = entry >= 0 && entry < kTagShortCutCount ? use_[size_t(entry)] : 0;
    return uses <= 0 ? QColor(0, 128, 0) : uses == 1 ? QColor(0, 255, 0) : QColor(255, 0, 0);
}

void THTMLButtonEditForm::ShortCutChosen(int entry)
{
    // Rows become table positions, with -1 for the "None" row, which has no count. Going from row
    // 3 to row 5 takes one from use_[2] and adds one to use_[4].
    const int previous = shortcutEntry_ - 1, next = entry - 1;
    if (previous >= 0)
        --use_[size_t(previous)];
    if (next >= 0)
        ++use_[size_t(next)];
    shortcutEntry_ = entry;
    // From here on GetTag takes the shortcut from the box instead of the kept copy.
    shortcutChosen_ = true;
    // Repaints all the boxes from the current counts. SetShortCutUse does not repaint, so new
    // counts show the next time this runs.
    for (int i = 0; i < kTagShortCutCount; ++i) {
        QPixmap box(20, 12);
        box.fill(ShortCutColor(i));
        shortcut_->setItemIcon(i + 1, QIcon(box));
    }
}

void THTMLButtonEditForm::TypeChosen(int mode)
{
    // Disabling leaves the contents alone, and GetTag still reads disabled fields, so switching
    // the type back and forth loses nothing.
    begin_->setEnabled(mode == tmInternal);
    end_->setEnabled(mode == tmInternal);
    file_->setEnabled(mode == tmFile || mode == tmActiveScript);
    fileButton_->setEnabled(mode == tmFile || mode == tmActiveScript);
    engine_->setEnabled(mode == tmActiveScript);
}

void THTMLButtonEditForm::BrowseFile()
{
    std::string chosen;
    // A set handler replaces the dialog. Its false, like an empty name from the dialog, means
    // cancelled and leaves the field as it was.
    if (OnBrowseFile) {
        if (!OnBrowseFile(chosen))
            return;
    } else {
        const QString name = QFileDialog::getOpenFileName(this, QString(), BytesToQString(DataDir), BytesToQString(OpenFilter));
        if (name.isEmpty())
            return;
        chosen = QStringToBytes(name);
    }
    // Both paths get forward slashes before they are compared. If no relative form results, the
    // full path is stored instead.
    const std::string relative = MakeRelativeUrl(AddTrailingDelimiter(BackslashToSlash(DataDir)), BackslashToSlash(chosen));
    file_->setText(BytesToQString(relative.empty() ? BackslashToSlash(chosen) : relative));
    // setText clears the modified flag, so without this GetTag would return the old file name.
    file_->setModified(true);
}

void THTMLButtonEditForm::FillInfos(const TTagTextCollection& texts)
{
    filling_ = true;
    infos_->clear();
    // The language box is filled before a row is selected, because InfoSelected looks up the row's
    // code in it. The codes are lowered to match the small letters of lng.
    language_->clear();
    for (const std::string& lng : languages_)
        language_->addItem(BytesToQString(LowerCaseAscii(lng)));
    for (int i = 0; i < texts.Count(); ++i) {
        const TTagTextCollectionItem& t = texts.GetItem(i);
        auto* row = new QTreeWidgetItem(infos_);
        row->setText(0, BytesToQString(t.lng));
        row->setText(1, BytesToQString(t.c));
        row->setText(2, BytesToQString(t.d));
    }
    filling_ = false;
    // Selecting the first row loads the boxes through currentItemChanged. An empty list has no row
    // to select, so the boxes are blanked by a direct call.
    if (infos_->topLevelItemCount() > 0)
        infos_->setCurrentItem(infos_->topLevelItem(0));
    else
        InfoSelected();
}

void THTMLButtonEditForm::CopyInfos(TTagTextCollection& texts) const
{
    // The collection is rebuilt from the rows in their order, so deleted rows vanish and nothing
    // of its former content remains.
    texts.Clear();
    for (int i = 0; i < infos_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = infos_->topLevelItem(i);
        // Such a row comes from AddInfo when all the languages are taken, and stays blank until
        // the user picks one.
        if (row->text(0).isEmpty())
            continue;
        TTagTextCollectionItem& t = texts.Add();
        t.lng = QStringToBytes(row->text(0));
        t.c = QStringToBytes(row->text(1));
        t.d = QStringToBytes(row->text(2));
    }
}

void THTMLButtonEditForm::InfoSelected()
{
    filling_ = true;
    const QTreeWidgetItem* row = infos_->currentItem();
    // Without a current row the index is -1, which leaves the box without a choice, and the two
    // edits are emptied.
    language_->setCurrentIndex(row ? language_->findText(row->text(0)) : -1);
    caption_->setText(row ? row->text(1) : QString());
    hint_->setText(row ? row->text(2) : QString());
    filling_ = false;
}

void THTMLButtonEditForm::InfoEdited()
{
    QTreeWidgetItem* row = infos_->currentItem();
    // Typing while no row is current has nowhere to go and is ignored.
    if (filling_ || !row)
        return;
    row->setText(0, language_->currentText());
    row->setText(1, caption_->text());
    row->setText(2, hint_->text());
}

void THTMLButtonEditForm::AddInfo()
{
    QString language;
    // Looks for the first offered language without a row: with de, en and fr offered and rows for
    // de and fr, the new row gets en.
    for (const std::string& lng : languages_) {
        const QString code = BytesToQString(LowerCaseAscii(lng));
        bool present = false;
        for (int i = 0; i < infos_->topLevelItemCount() && !present; ++i)
            present = infos_->topLevelItem(i)->text(0) == code;
        if (!present) {
            language = code;
            break;
        }
    }
    auto* row = new QTreeWidgetItem(infos_);
    row->setText(0, language);
    // All languages are taken, so the caption gives the user something to see in a row that has no
    // code.
    if (language.isEmpty())
        row->setText(1, BytesToQString(Phrases().Translate("new")));
    // Making the row current loads it into the boxes, ready for editing.
    infos_->setCurrentItem(row);
}

void THTMLButtonEditForm::DeleteInfo()
{
    // The item's destructor takes it out of the tree, and deleting null when no row is current
    // does nothing. The boxes are then reloaded from whichever row is current now.
    delete infos_->currentItem();
    InfoSelected();
}

void THTMLButtonEditForm::SetTag(const THTMLTagCollectionItem& tag)
{
    pageOnly_ = false;
    THTMLTagCollectionItem& kept = original_.GetItem(0).HTMLTags().GetItem(0);
    // A full copy, so the caller's tag need not outlive this call.
    kept.Assign(tag);
    // Brings back the tabs that an earlier SetPage hid.
    for (int i = 0; i < pages_->count(); ++i)
        pages_->setTabVisible(i, true);
    SetLine(*title_, tag.HTMLTagTitle);
    SetLine(*steno_, tag.Steno);
    // Set directly, so that loading another tag does not move a use away from the previous tag's
    // shortcut. A value outside the table gives -1 + 1 = 0, the "None" row.
    shortcutEntry_ = TagShortCutIndex(tag.ShortCut) + 1;
    shortcut_->setCurrentIndex(shortcutEntry_);
    ShortCutChosen(shortcutEntry_); // repaints the boxes; the use moves from itself to itself
    // A shortcut outside the table shows as none, but stays the tag's until the user chooses one.
    shortcutChosen_ = false;
    // A mode outside 0..2 is shown as Internal; GetTag restores it from the kept copy.
    const int mode = tag.Mode >= tmInternal && tag.Mode <= tmActiveScript ? tag.Mode : tmInternal;
    type_->setCurrentIndex(mode);
    // Called explicitly because currentIndexChanged stays silent when the index is already mode.
    TypeChosen(mode);
    SetLine(*file_, tag.Filename);
    // Case counts, so a name differing only in case is treated as another engine and gets its own
    // entry.
    int engine = engine_->findText(BytesToQString(tag.ScriptLanguage), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (engine < 0 && !tag.ScriptLanguage.empty()) {
        // An engine this machine does not know stays the tag's until another is chosen.
        AddEngine({tag.ScriptLanguage, false});
        engine = engine_->count() - 1;
    }
    engine_->setCurrentIndex(engine);
    SetMemo(*begin_, tag.HTMLTagBegin);
    SetMemo(*end_, tag.HTMLTagEnd);
    FillInfos(tag.HTMLTagInfos());
}

void THTMLButtonEditForm::GetTag(THTMLTagCollectionItem& tag) const
{
    const THTMLTagCollectionItem& kept = original_.GetItem(0).HTMLTags().GetItem(0);
    tag.HTMLTagTitle = EditedBytes(*title_, kept.HTMLTagTitle);
    // Lowered even when untouched, so this is the one text field whose kept bytes can change.
    tag.Steno = LowerCaseAscii(EditedBytes(*steno_, kept.Steno));
    if (shortcutChosen_)
        tag.ShortCut = shortcutEntry_ > 0 ? TagShortCuts()[size_t(shortcutEntry_ - 1)] : 0;
    else
        tag.ShortCut = kept.ShortCut;
    // A kind this editor does not offer stays as it was unless another is chosen.
    const bool offered = kept.Mode >= tmInternal && kept.Mode <= tmActiveScript;
    // A kept mode of 3 shows as Internal: left there it stays 3, while choosing File gives 1.
    tag.Mode = !offered && type_->currentIndex() == tmInternal ? kept.Mode : type_->currentIndex();
    tag.Filename = EditedBytes(*file_, kept.Filename);
    // No choice in the box means that the tag names no engine.
    tag.ScriptLanguage = engine_->currentIndex() < 0 ? std::string() : QStringToBytes(engine_->currentText());
    tag.HTMLTagBegin = EditedBytes(*begin_, kept.HTMLTagBegin);
    tag.HTMLTagEnd = EditedBytes(*end_, kept.HTMLTagEnd);
    CopyInfos(tag.HTMLTagInfos());
}

void THTMLButtonEditForm::SetPage(const THTMLPageCollectionItem& page)
{
    // Keeps SetActivePage from switching to a tab that is hidden here.
    pageOnly_ = true;
    pages_->setTabVisible(pgGeneral, false);
    pages_->setTabVisible(pgData, false);
    pages_->setCurrentIndex(pgInfos);
    FillInfos(page.PageInfos());
}

void THTMLButtonEditForm::GetPage(THTMLPageCollectionItem& page) const
{
    // Replaces the page's texts and leaves its tags untouched.
    CopyInfos(page.PageInfos());
}

int THTMLButtonEditForm::ActivePage() const
{
    return pages_->currentIndex();
}

void THTMLButtonEditForm::SetActivePage(int page)
{
    // An index out of range is ignored, so a remembered tab number can be passed without checking
    // it first.
    if (!pageOnly_ && page >= 0 && page < pages_->count())
        pages_->setCurrentIndex(page);
}
