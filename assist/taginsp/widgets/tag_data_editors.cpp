/*
 * Two dialogs that edit definition data in memory and write it to disk when OK is pressed. Each
 * list row carries a pointer to the collection item it stands for; choosing a row runs a Show
 * method that fills the fields from that item, and typing in a field writes straight back into it.
 * While the fields are being filled, showing_ keeps the change signals of the widgets from being
 * taken for edits. The load methods set the paths that OK saves to, so they have to run before the
 * dialog is used. A failed save leaves the dialog open, and Cancel leaves the files as they are.
 */
#include "tag_data_editors.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include "settings/xml_layout.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

QString T(const char* english) { return BytesToQString(Phrases().Translate(english)); }
// Q and S are a pair: both go through UTF-8, so text taken from an item, shown and stored again
// comes back the same. Translated captions take the other route, T, which decodes them with
// BytesToQString.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The pointer comes back as a plain void*, so the caller has to cast it to exactly the type that
// was handed to AddRow. No current row gives null, which the callers treat as nothing selected.
void* RowItem(const QListWidgetItem* row) { return row ? row->data(Qt::UserRole).value<void*>() : nullptr; }

// The row is appended and owned by the list, but the item stays owned by its collection. The row
// stores the item's bare address, so the item must stay at that address for as long as the row
// exists.
QListWidgetItem* AddRow(QListWidget* list, const std::string& title, void* item)
{
    auto* row = new QListWidgetItem(Q(title), list);
    row->setData(Qt::UserRole, QVariant::fromValue(item));
    return row;
}

// Compares addresses, not titles, so two items with the same title are still told apart. The
// delete methods use it to turn a row's pointer into the index the collection wants.
template <class C>
int IndexOf(const C& collection, const void* item)
{
    for (int i = 0; i < collection.Count(); ++i)
        if (&collection.ItemAt(i) == item)
            return i;
    return -1;
}

std::string Trimmed(std::string_view s)
{
    // Blanks inside the text stay: for " a b " a is 1 and b is 3, so three characters from
    // position 1 are kept, "a b". Text of nothing but blanks has no first character to find and
    // gives an empty string.
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

void ReportSaveFailure(const std::string& file, const std::string& why)
{
    Dialogs().MessageDlgFmt("Could not save \"%s\": %s", {file, why}, mtError, Btn(mbOK), 0);
}

void ReportDamaged(const std::string& file)
{
    Dialogs().MessageDlgFmt("The file \"%s\" is damaged and is not overwritten.", {file}, mtError, Btn(mbOK), 0);
}

// Shown without the final line end, so that saving an unchanged memo gives the same lines.
QString MemoShown(const std::string& stored)
{
    QString text = Q(stored);
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    // The final line end has to be cut before this step, while it is still two characters long.
    // "a\r\nb\r\n" becomes "a\nb", and "a\r\n\r\n" becomes "a\n", since one line end at most is
    // dropped.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

std::vector<std::string> MemoValues(const QPlainTextEdit* memo)
{
    std::vector<std::string> lines;
    // Empty lines are dropped, so a blank line in the memo never becomes a list value; a line of
    // spaces is not empty and is kept as typed.
    for (const QString& line : memo->toPlainText().split(QLatin1Char('\n')))
        if (!line.isEmpty())
            lines.push_back(S(line));
    return lines;
}

// The editors' button row: a first button and Delete at the left, OK (the default) and Cancel at the right.
QHBoxLayout* ButtonRow(QWidget* form, const QString& first, QPushButton*& add, QPushButton*& remove, QPushButton*& ok,
                       QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    add = new QPushButton(first, form);
    remove = new QPushButton(T(Phrase("&Delete")), form);
    ok = new QPushButton(T(Phrase("&Ok")), form);
    cancel = new QPushButton(T(Phrase("&Cancel")), form);
    ok->setDefault(true);
    for (QPushButton* b : {add, remove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {ok, cancel})
        buttons->addWidget(b);
    return buttons;
}

} // namespace

// Puts "\r\n" after each line, the last one included, which gives back the line end that MemoShown
// cuts off for display. Empty text stays empty instead of turning into a line end.
std::string MemoLines(const std::string& text)
{
    if (text.empty())
        return std::string();
    std::string out;
    for (const std::string& line : SplitTextLines(text))
        out += line + "\r\n";
    return out;
}

// ---- tag definitions ----

const std::vector<std::string>& TTagInspEditForm::DialogNames()
{
    static const std::vector<std::string> names = {Phrase("color"), Phrase("file"), Phrase("css"), Phrase("font")};
    return names;
}

TTagInspEditForm::TTagInspEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TagInspEditForm"));
    setWindowTitle(T(Phrase("Taginspector Configuration")));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages, 1);

    PageTags = new QWidget(Pages);
    auto* tags = new QGridLayout(PageTags);
    auto* tagGroup = new QGroupBox(T(Phrase("HTMLtags")), PageTags);
    auto* tagBox = new QVBoxLayout(tagGroup);
    lb_tags = new QListWidget(tagGroup);
    lb_tags->setObjectName(QStringLiteral("lb_tags"));
    tagBox->addWidget(lb_tags);
    tags->addWidget(tagGroup, 0, 0, 3, 1);
    edit_tag = new QLineEdit(PageTags);
    edit_tag->setObjectName(QStringLiteral("edit_tag"));
    tags->addWidget(edit_tag, 0, 1, 1, 2);
    auto* paramGroup = new QGroupBox(T(Phrase("Parameters")), PageTags);
    auto* paramBox = new QVBoxLayout(paramGroup);
    lb_params = new QListWidget(paramGroup);
    lb_params->setObjectName(QStringLiteral("lb_params"));
    paramBox->addWidget(lb_params);
    tags->addWidget(paramGroup, 1, 1, 2, 1);
    auto* typeBox = new QVBoxLayout;
    edit_param = new QLineEdit(PageTags);
    edit_param->setObjectName(QStringLiteral("edit_param"));
    typeBox->addWidget(edit_param);
    // The four radio buttons share PageTags as their parent, which is what makes them exclude each
    // other; moving one into another container would break that.
    rb_text = new QRadioButton(T(Phrase("Text")), PageTags);
    rb_boolean = new QRadioButton(T(Phrase("Boolean")), PageTags);
    rb_list = new QRadioButton(T(Phrase("List")), PageTags);
    cb_lists = new QComboBox(PageTags);
    cb_lists->setObjectName(QStringLiteral("cb_lists"));
    rb_dialog = new QRadioButton(T(Phrase("Dialog")), PageTags);
    cb_dialogs = new QComboBox(PageTags);
    cb_dialogs->setObjectName(QStringLiteral("cb_dialogs"));
    for (const std::string& name : DialogNames())
        cb_dialogs->addItem(BytesToQString(Phrases().Translate(name)));
    for (QWidget* w : std::initializer_list<QWidget*>{rb_text, rb_boolean, rb_list, cb_lists, rb_dialog, cb_dialogs})
        typeBox->addWidget(w);
    typeBox->addStretch(1);
    tags->addLayout(typeBox, 1, 2, 2, 1);
    Pages->addTab(PageTags, T(Phrase("&HTMLTags")));

    PageLists = new QWidget(Pages);
    auto* lists = new QGridLayout(PageLists);
    lb_lists = new QListWidget(PageLists);
    lb_lists->setObjectName(QStringLiteral("lb_lists"));
    lists->addWidget(lb_lists, 0, 0, 4, 1);
    lists->addWidget(new QLabel(T(Phrase("Title")), PageLists), 0, 1);
    edit_listtitle = new QLineEdit(PageLists);
    edit_listtitle->setObjectName(QStringLiteral("edit_listtitle"));
    lists->addWidget(edit_listtitle, 1, 1);
    lists->addWidget(new QLabel(T(Phrase("Elements")), PageLists), 2, 1);
    memo_elements = new QPlainTextEdit(PageLists);
    memo_elements->setObjectName(QStringLiteral("memo_elements"));
    lists->addWidget(memo_elements, 3, 1);
    Pages->addTab(PageLists, T(Phrase("&Lists")));

    layout->addLayout(ButtonRow(this, T(Phrase("&New")), btn_new, btn_delete, btn_ok, btn_cancel));

    auto* newMenu = new QMenu(this);
    newMenu->addAction(T(Phrase("HTMLtag")), this, [this] { NewTag(); });
    newMenu->addAction(T(Phrase("Param")), this, [this] { NewParam(); });
    newMenu->addAction(T(Phrase("List")), this, [this] { NewList(); });
    btn_new->setMenu(newMenu);
    auto* deleteMenu = new QMenu(this);
    deleteMenu->addAction(T(Phrase("HTMLtag")), this, [this] { DeleteTag(); });
    deleteMenu->addAction(T(Phrase("Param")), this, [this] { DeleteParam(); });
    deleteMenu->addAction(T(Phrase("List")), this, [this] { DeleteList(); });
    btn_delete->setMenu(deleteMenu);

    connect(btn_ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lb_tags, &QListWidget::currentRowChanged, this, [this] { ShowTag(); });
    connect(lb_params, &QListWidget::currentRowChanged, this, [this] { ShowParam(); });
    connect(lb_lists, &QListWidget::currentRowChanged, this, [this] { ShowList(); });
    // textEdited fires for typing but not for setText, so ShowTag can fill this field without a
    // check of showing_. The row's caption is changed in place and the row keeps its position; the
    // titles are sorted again at the next FillTitles.
    connect(edit_tag, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (THTMLDefCollectionItem* tag = SelectedTag()) {
            tag->Title = S(text);
            lb_tags->currentItem()->setText(text);
        }
    });
    connect(edit_listtitle, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (THTMLDefCollectionItem* list = SelectedList()) {
            list->Title = S(text);
            lb_lists->currentItem()->setText(text);
        }
    });
    // Unlike textEdited, textChanged also fires when ShowList fills the memo. Without the check of
    // showing_, merely selecting a list would rewrite its definition.
    connect(memo_elements, &QPlainTextEdit::textChanged, this, [this] {
        if (THTMLDefCollectionItem* list = SelectedList(); list && !showing_)
            list->SetDefinition(MemoValues(memo_elements));
    });
    connect(edit_param, &QLineEdit::textEdited, this, [this] { WriteParam(); });
    for (QRadioButton* rb : {rb_text, rb_boolean, rb_list, rb_dialog})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                WriteParam();
        });
    // activated is sent for a choice by the user, not for setCurrentIndex, so refilling the combos
    // in FillListChooser or ShowParam does not write to the definition.
    connect(cb_lists, &QComboBox::activated, this, [this] { WriteParam(); });
    connect(cb_dialogs, &QComboBox::activated, this, [this] { WriteParam(); });
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
    // With nothing loaded yet no row is selected, so these two calls start the fields off empty
    // and disabled.
    ShowTag();
    ShowList();
}

// Each file is loaded in its own try, so a damaged one is reported and the other is still read.
// The rows are filled after both loads because they hold pointers into the collections, and the
// list chooser before ShowTag because ShowParam looks list names up in it.
void TTagInspEditForm::LoadFromFiles(const std::string& tagFile, const std::string& listFile)
{
    tagFile_ = tagFile;
    listFile_ = listFile;
    for (auto [collection, file] : {std::pair{&Tags, &tagFile}, std::pair{&Lists, &listFile}}) {
        try {
            collection->LoadFromFile(*file);
        } catch (const std::exception&) {
            ReportDamaged(*file);
        }
    }
    FillTitles(lb_tags, Tags);
    FillTitles(lb_lists, Lists);
    FillListChooser();
    ShowTag();
    ShowList();
}

// The two files are handled independently: when one is refused or fails, the other is still
// written and the result is false. A collection whose load failed is skipped, since saving it
// would replace the damaged file with whatever little is in memory.
bool TTagInspEditForm::SaveToFiles(const std::string& tagFile, const std::string& listFile)
{
    bool ok = true;
    for (auto [collection, file] : {std::pair{&Tags, &tagFile}, std::pair{&Lists, &listFile}}) {
        if (collection->LoadFailed()) {
            ReportDamaged(*file);
            ok = false;
            continue;
        }
        try {
            collection->SaveToFile(*file);
        } catch (const std::exception& e) {
            ReportSaveFailure(*file, e.what());
            ok = false;
        }
    }
    return ok;
}

void TTagInspEditForm::OkClick()
{
    if (SaveToFiles(tagFile_, listFile_))
        accept();
}

// Only what is shown is sorted: the files are written in the lists' own order.
std::vector<THTMLDefCollectionItem*> TTagInspEditForm::SortedByTitle(THTMLDefCollection& items)
{
    std::vector<THTMLDefCollectionItem*> rows;
    for (int i = 0; i < items.Count(); ++i)
        rows.push_back(&items.GetItem(i));
    // Titles are compared byte by byte, so capitals come before small letters: "Table" stands
    // before "body". The stable sort leaves items with equal titles in the order of the
    // collection.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const THTMLDefCollectionItem* a, const THTMLDefCollectionItem* b) { return a->Title < b->Title; });
    return rows;
}

void TTagInspEditForm::FillTitles(QListWidget* list, THTMLDefCollection& items)
{
    list->clear();
    for (THTMLDefCollectionItem* item : SortedByTitle(items))
        AddRow(list, item->Title, item);
}

void TTagInspEditForm::FillListChooser()
{
    // The choice is carried over the refill by its title, since the indexes may have moved. If no
    // list has that title any more, findText gives -1 and the combo shows no choice.
    const QString chosen = cb_lists->currentText();
    cb_lists->clear();
    for (const THTMLDefCollectionItem* list : SortedByTitle(Lists))
        cb_lists->addItem(Q(list->Title));
    cb_lists->setCurrentIndex(cb_lists->findText(chosen));
    // A list type needs a list to name.
    rb_list->setEnabled(Lists.Count() > 0);
}

THTMLDefCollectionItem* TTagInspEditForm::SelectedTag() const
{
    return static_cast<THTMLDefCollectionItem*>(RowItem(lb_tags->currentItem()));
}

THTMLDefCollectionItem* TTagInspEditForm::SelectedList() const
{
    return static_cast<THTMLDefCollectionItem*>(RowItem(lb_lists->currentItem()));
}

// Refilling lb_params leaves no parameter selected, so the closing ShowParam clears and disables
// the parameter fields. A caller that wants a parameter selected has to choose its row afterwards,
// as NewParam does.
void TTagInspEditForm::ShowTag()
{
    const THTMLDefCollectionItem* tag = SelectedTag();
    showing_ = true;
    edit_tag->setEnabled(tag != nullptr);
    edit_tag->setText(tag ? Q(tag->Title) : QString());
    lb_params->clear();
    if (tag)
        for (const std::string& line : tag->Definition())
            lb_params->addItem(Q(line));
    showing_ = false;
    ShowParam();
}

void TTagInspEditForm::ShowParam()
{
    QListWidgetItem* row = lb_params->currentItem();
    const bool on = row != nullptr && SelectedTag() != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{edit_param, rb_text, rb_boolean, rb_dialog, cb_lists, cb_dialogs})
        w->setEnabled(on);
    rb_list->setEnabled(on && Lists.Count() > 0);
    if (!on) {
        showing_ = true;
        edit_param->clear();
        showing_ = false;
        return;
    }
    // The row's text is the definition line itself and is taken apart here. "src=dialog(file)"
    // gives the name "src", the kind "dialog" and the inner text "file", which is index 1 in
    // DialogNames. A line without "=" has an empty type and is shown as text.
    const std::string line = S(row->text());
    const size_t eq = line.find('=');
    const std::string name = Trimmed(std::string_view(line).substr(0, eq));
    const std::string type = eq == std::string::npos ? std::string() : Trimmed(std::string_view(line).substr(eq + 1));
    const size_t open = type.find('(');
    const std::string kind = Trimmed(type.substr(0, open));
    std::string inner;
    // In "dialog(file)" open is 6 and the closing bracket is at 11, so 11 - 6 - 1 = 4 characters
    // are taken from position 7. Without a closing bracket the count becomes huge and substr stops
    // at the end of the text.
    if (open != std::string::npos)
        inner = Trimmed(std::string_view(type).substr(open + 1, type.find(')', open) - open - 1));
    // setChecked sends toggled, which leads to WriteParam; the flag stops it there, so showing a
    // line does not rewrite it. A line of an unknown kind is shown as text but keeps its stored
    // form until the user edits it.
    showing_ = true;
    edit_param->setText(Q(name));
    if (kind == "dialog") {
        rb_dialog->setChecked(true);
        const auto& names = DialogNames();
        const auto found = std::find(names.begin(), names.end(), inner);
        cb_dialogs->setCurrentIndex(found == names.end() ? -1 : int(found - names.begin()));
    } else if (kind == "list") {
        rb_list->setChecked(true);
        cb_lists->setCurrentIndex(cb_lists->findText(Q(inner), Qt::MatchExactly));
    } else if (kind == "boolean") {
        rb_boolean->setChecked(true);
    } else {
        rb_text->setChecked(true);
    }
    showing_ = false;
}

// The reverse of ShowParam: it builds the whole line anew from the name field and the checked
// kind. The name "src" with Dialog checked and the second dialog chosen gives "src=dialog(file)".
// Nothing is written while fields are being filled or while no tag or parameter is selected.
void TTagInspEditForm::WriteParam()
{
    THTMLDefCollectionItem* tag = SelectedTag();
    QListWidgetItem* row = lb_params->currentItem();
    if (showing_ || !tag || !row)
        return;
    std::string line = S(edit_param->text());
    if (rb_dialog->isChecked()) {
        // With no dialog chosen yet the first one is taken, so the line names one.
        if (cb_dialogs->currentIndex() < 0)
            cb_dialogs->setCurrentIndex(0);
        line += "=dialog(" + DialogNames()[size_t(cb_dialogs->currentIndex())] + ")";
    } else if (rb_list->isChecked()) {
        line += "=list(" + S(cb_lists->currentText()) + ")";
    } else if (rb_boolean->isChecked()) {
        line += "=boolean";
    } else {
        line += "=text";
    }
    std::vector<std::string> lines = tag->Definition();
    // Rows and definition lines are matched by index, so lb_params has to stay in the order of the
    // definition. The lines are edited in a copy and handed back through SetDefinition as a whole.
    const int at = lb_params->currentRow();
    if (at < 0 || at >= int(lines.size()))
        return;
    lines[size_t(at)] = line;
    tag->SetDefinition(lines);
    row->setText(Q(line));
    // The definition keeps its lines sorted: the list follows it, the edited line staying selected.
    showing_ = true;
    for (int i = 0; i < int(tag->Definition().size()); ++i)
        lb_params->item(i)->setText(Q(tag->Definition()[size_t(i)]));
    for (int i = 0; i < lb_params->count(); ++i)
        if (lb_params->item(i)->text() == Q(line)) {
            lb_params->setCurrentRow(i);
            break;
        }
    showing_ = false;
}

void TTagInspEditForm::ShowList()
{
    const THTMLDefCollectionItem* list = SelectedList();
    showing_ = true;
    edit_listtitle->setEnabled(list != nullptr);
    memo_elements->setEnabled(list != nullptr);
    edit_listtitle->setText(list ? Q(list->Title) : QString());
    QStringList values;
    if (list)
        for (const std::string& v : list->Definition())
            values << Q(v);
    memo_elements->setPlainText(values.join(QLatin1Char('\n')));
    showing_ = false;
}

// Disables the fields of both pages first, then lets the Show method of the page in front enable
// what its selection allows. Going back to the tags refills the chooser before ShowParam, so lists
// added or renamed meanwhile can be found by name.
void TTagInspEditForm::PageChanged(int page)
{
    for (QWidget* w : std::initializer_list<QWidget*>{edit_param, rb_text, rb_boolean, rb_list, rb_dialog, cb_lists,
                                                      cb_dialogs, edit_listtitle, memo_elements})
        w->setEnabled(false);
    if (page == 0) {
        FillListChooser();
        ShowParam();
    } else {
        ShowList();
    }
}

void TTagInspEditForm::NewTag()
{
    THTMLDefCollectionItem& tag = Tags.Add();
    tag.Title = S(T(Phrase("New tag")));
    Pages->setCurrentWidget(PageTags);
    // Making the new row current sends currentRowChanged, and ShowTag then fills the fields; no
    // direct call is needed. The row is added at the end, whatever its title.
    lb_tags->setCurrentItem(AddRow(lb_tags, tag.Title, &tag));
}

void TTagInspEditForm::NewParam()
{
    THTMLDefCollectionItem* tag = SelectedTag();
    if (!tag)
        return;
    const std::string line = S(T(Phrase("New"))) + "=text";
    std::vector<std::string> lines = tag->Definition();
    lines.push_back(line);
    tag->SetDefinition(lines);
    ShowTag();
    // SetDefinition may have moved the new line, so it is looked up by its text. The loop runs on
    // after a match: among several identical lines the last one ends up selected.
    for (int i = 0; i < lb_params->count(); ++i)
        if (lb_params->item(i)->text() == Q(line))
            lb_params->setCurrentRow(i);
}

void TTagInspEditForm::NewList()
{
    THTMLDefCollectionItem& list = Lists.Add();
    list.Title = S(T(Phrase("New list")));
    Pages->setCurrentWidget(PageLists);
    lb_lists->setCurrentItem(AddRow(lb_lists, list.Title, &list));
    FillListChooser();
}

// Works only with the tags page in front, because the Delete menu can also be opened from the
// lists page, where the selected tag is out of sight. A tag that still has parameters is refused,
// so they have to be deleted first.
void TTagInspEditForm::DeleteTag()
{
    THTMLDefCollectionItem* tag = SelectedTag();
    if (Pages->currentWidget() != PageTags || !tag)
        return;
    if (!tag->Definition().empty()) {
        Dialogs().MessageDlg("The selected Tag isn´t empty.", mtError, Btn(mbOK), 0);
        return;
    }
    // The index must be found while the item still exists. After Delete the row holds the address
    // of an item that is gone, so nothing may read the row's pointer before the row itself is
    // removed. takeItem hands the row over to the caller, hence the delete.
    Tags.Delete(IndexOf(Tags, tag));
    delete lb_tags->takeItem(lb_tags->currentRow());
    ShowTag();
}

void TTagInspEditForm::DeleteParam()
{
    THTMLDefCollectionItem* tag = SelectedTag();
    const int at = lb_params->currentRow();
    if (Pages->currentWidget() != PageTags || !tag || at < 0 || at >= int(tag->Definition().size()))
        return;
    std::vector<std::string> lines = tag->Definition();
    // Removal goes by position, so of two identical lines the selected one goes. ShowTag then
    // refills the rows, which keeps their indexes in step with the definition.
    lines.erase(lines.begin() + at);
    tag->SetDefinition(lines);
    ShowTag();
}

void TTagInspEditForm::DeleteList()
{
    THTMLDefCollectionItem* list = SelectedList();
    if (Pages->currentWidget() != PageLists || !list)
        return;
    Lists.Delete(IndexOf(Lists, list));
    delete lb_lists->takeItem(lb_lists->currentRow());
    // The chooser is refilled at once so that it no longer offers the deleted list, and the List
    // kind is disabled when that was the last one.
    FillListChooser();
    ShowList();
}

// ---- tag help ----

THelperEditForm::THelperEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelperEditForm"));
    setWindowTitle(T(Phrase("HTMLhelper")));
    auto* grid = new QGridLayout(this);
    auto* tagsLabel = new QLabel(T(Phrase("&HTMLtags")), this);
    lb_tags = new QListWidget(this);
    lb_tags->setObjectName(QStringLiteral("lb_tags"));
    tagsLabel->setBuddy(lb_tags);
    grid->addWidget(tagsLabel, 0, 0);
    grid->addWidget(lb_tags, 1, 0, 10, 1);
    int row = 0;
    // The buddy ties the label's shortcut letter to its field: the "&" in the caption marks the
    // key that moves the focus there.
    auto field = [&](const char* caption, QWidget* edit) {
        auto* label = new QLabel(T(caption), this);
        label->setBuddy(edit);
        grid->addWidget(label, row++, 1);
        grid->addWidget(edit, row++, 1);
    };
    edit_tag = new QLineEdit(this);
    edit_long = new QLineEdit(this);
    memo_keyparams = new QPlainTextEdit(this);
    memo_allparams = new QPlainTextEdit(this);
    memo_description = new QPlainTextEdit(this);
    field(Phrase("HTML&tag"), edit_tag);
    field(Phrase("HTMLtag &long"), edit_long);
    field(Phrase("&Important Params"), memo_keyparams);
    field(Phrase("Left &Params"), memo_allparams);
    field(Phrase("De&scription"), memo_description);
    grid->addLayout(ButtonRow(this, T(Phrase("&Add")), btn_add, btn_delete, btn_ok, btn_cancel), row, 0, 1, 2);

    connect(btn_add, &QPushButton::clicked, this, [this] { AddEntry(); });
    connect(btn_delete, &QPushButton::clicked, this, [this] { DeleteEntry(); });
    connect(btn_ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lb_tags, &QListWidget::currentRowChanged, this, [this] { ShowEntry(); });
    // Each field stores only itself, so the untouched ones keep their stored bytes.
    connect(edit_tag, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (THTMLHelperCollectionItem* entry = EditedEntry()) {
            entry->HTMLTagTitle = S(text);
            lb_tags->currentItem()->setText(text);
        }
    });
    connect(edit_long, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (THTMLHelperCollectionItem* entry = EditedEntry())
            entry->EnglishWord = S(text);
    });
    // The three memos share one handler: each pair joins a memo with the member it edits, and the
    // lambda keeps its own copy of the pair. EditedEntry gives null while ShowEntry is filling the
    // memos, so those changes are not stored.
    for (const auto& memoField : {std::pair{memo_keyparams, &THTMLHelperCollectionItem::KeyParams},
                                  std::pair{memo_allparams, &THTMLHelperCollectionItem::AllParams},
                                  std::pair{memo_description, &THTMLHelperCollectionItem::Description}})
        connect(memoField.first, &QPlainTextEdit::textChanged, this, [this, memoField] {
            if (THTMLHelperCollectionItem* entry = EditedEntry())
                entry->*memoField.second = MemoLines(S(memoField.first->toPlainText()));
        });
    ShowEntry();
}

void THelperEditForm::LoadFromFile(const std::string& path)
{
    file_ = path;
    // Cleared on each load, so a good file loaded after a damaged one can be saved again. A file
    // that does not exist is no failure: the entries stay empty and saving creates it.
    loadFailed_ = false;
    Entries.Clear();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in) {
            loadFailed_ = true;
            ReportDamaged(path);
        } else {
            std::string text;
            for (const std::string& line : SplitTextLines(bytes.str()))
                text += line + "\r\n";
            try {
                Entries.LoadFromXML(text);
                // Sorting comes before the rows are made, since each row keeps the address of its
                // entry. Unlike the tag form, this one sorts the collection itself, so the entries
                // are also saved in the sorted order.
                Entries.SortByTitle();
            } catch (const std::exception&) {
                loadFailed_ = true;
                // A parse error may come after some entries were already added; they are thrown
                // away so that no half of a file is shown.
                Entries.Clear();
                ReportDamaged(path);
            }
        }
    }
    lb_tags->clear();
    for (int i = 0; i < Entries.Count(); ++i)
        AddRow(lb_tags, Entries.GetItem(i).HTMLTagTitle, &Entries.GetItem(i));
    ShowEntry();
}

// After a failed load the save is refused, since the entries in memory do not stand for what the
// file holds. True means the file was written, and OkClick closes the dialog on nothing else.
bool THelperEditForm::SaveToFile(const std::string& path)
{
    if (loadFailed_) {
        ReportDamaged(path);
        return false;
    }
    std::string text;
    for (const std::string& line : SplitTextLines(Entries.AsXML()))
        text += line + "\r\n";
    try {
        WriteFileAtomically(path, text);
    } catch (const std::exception& e) {
        ReportSaveFailure(path, e.what());
        return false;
    }
    return true;
}

void THelperEditForm::OkClick()
{
    if (SaveToFile(file_))
        accept();
}

THTMLHelperCollectionItem* THelperEditForm::Selected() const
{
    return static_cast<THTMLHelperCollectionItem*>(RowItem(lb_tags->currentItem()));
}

void THelperEditForm::ShowEntry()
{
    const THTMLHelperCollectionItem* entry = Selected();
    // setPlainText sends textChanged, which would store the shown text through MemoLines. A stored
    // "a" without a line end would then become "a\r\n" just by being selected. The flag goes up
    // before the first field is filled and down after the last.
    showing_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{edit_tag, edit_long, memo_keyparams, memo_allparams,
                                                      memo_description})
        w->setEnabled(entry != nullptr);
    edit_tag->setText(entry ? Q(entry->HTMLTagTitle) : QString());
    edit_long->setText(entry ? Q(entry->EnglishWord) : QString());
    memo_keyparams->setPlainText(entry ? MemoShown(entry->KeyParams) : QString());
    memo_allparams->setPlainText(entry ? MemoShown(entry->AllParams) : QString());
    memo_description->setPlainText(entry ? MemoShown(entry->Description) : QString());
    showing_ = false;
}

// The edit handlers ask here for the entry to write to; null means that the change came from
// ShowEntry or that no row is selected.
THTMLHelperCollectionItem* THelperEditForm::EditedEntry() const { return showing_ ? nullptr : Selected(); }

void THelperEditForm::AddEntry()
{
    THTMLHelperCollectionItem& entry = Entries.Add();
    entry.HTMLTagTitle = S(T(Phrase("New")));
    // Selecting the row triggers ShowEntry through currentRowChanged, so the new entry is ready
    // for editing at once.
    lb_tags->setCurrentItem(AddRow(lb_tags, entry.HTMLTagTitle, &entry));
}

void THelperEditForm::DeleteEntry()
{
    THTMLHelperCollectionItem* entry = Selected();
    if (!entry)
        return;
    // The same order as in the tag form: the index is found first, then the entry goes, then its
    // row, with no use of the row's pointer in between.
    Entries.Delete(IndexOf(Entries, entry));
    delete lb_tags->takeItem(lb_tags->currentRow());
    ShowEntry();
}
