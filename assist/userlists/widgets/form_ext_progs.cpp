/*
 * Edits the list of external programs, one row per item of programs_, with each row holding the
 * address of its item. Selecting a row fills the fields; edits go to the item at once and are
 * mirrored in the row where it shows them. The view sorts its rows by itself, so row numbers and
 * positions in programs_ need not agree, and code here goes from row to item by the stored
 * address. Saving writes programs_ directly, so a deleted row must take its item with it.
 * LoadFromFile sets the path that OK saves to.
 */
#include "form_ext_progs.h"
#include "assist/userlists/list_files.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include "settings/ui/phrase_translator.h"
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Column 0 of a row holds the item's address under this role, as a quintptr.
constexpr int kEntryRole = Qt::UserRole + 1;

// Rows in the order of their titles without regard to ASCII case.
class TProgramRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The tree widget sorts through this operator. It compares as SortByTitle does, so both put
    // "apple" before "Banana" and "banana" level with "Banana".
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return CompareTextAscii(QStringToBytes(text(0)), QStringToBytes(other.text(0))) < 0;
    }
};

QString TrText(const char* english) { return BytesToQString(Phrases().Translate(english)); }

QPushButton* ProgButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Keeps Enter for the default button, "&Ok", whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TFormExtProgs::TFormExtProgs(QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), title_(new QLineEdit(this)), program_(new QLineEdit(this)),
      programButton_(new QToolButton(this)), params_(new QLineEdit(this)), placeholders_(new QComboBox(this)),
      insert_(ProgButton("btn_insert", "&Insert", this)), ok_(ProgButton("btn_ok", "&Ok", this))
{
    setObjectName("FormExtProgs");
    setWindowTitle("External Programs");
    setSizeGripEnabled(true);
    list_->setObjectName("lv_programs");
    list_->setColumnCount(2);
    list_->setHeaderLabels({TrText(Phrase("Title")), TrText(Phrase("Program"))});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With sorting on, a row moves as soon as its title changes, so a row index must not be kept
    // across an edit.
    list_->setSortingEnabled(true);
    list_->sortByColumn(0, Qt::AscendingOrder);
    title_->setObjectName("edit_title");
    program_->setObjectName("edit_program");
    // The path can only come in through SetProgramFile, which checks it first.
    program_->setReadOnly(true);
    programButton_->setObjectName("btn_program");
    programButton_->setText("...");
    programButton_->setToolTip("Select program file");
    params_->setObjectName("edit_params");
    placeholders_->setObjectName("cb_placeholders");
    // The quotes are part of the text that gets inserted.
    placeholders_->addItems({QStringLiteral("\"{url}\""), QStringLiteral("\"{file}\"")});

    auto* fields = new QGridLayout;
    const auto label = [&](const char* name, const char* caption, QWidget* buddy, int row) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setBuddy(buddy);
        fields->addWidget(l, row, 0);
    };
    label("lbl_title", "&Title", title_, 0);
    fields->addWidget(title_, 0, 1, 1, 2);
    label("lbl_program", "Program &file", program_, 1);
    fields->addWidget(program_, 1, 1);
    fields->addWidget(programButton_, 1, 2);
    label("lbl_params", "&Params", params_, 2);
    fields->addWidget(params_, 2, 1, 1, 2);
    auto* insertRow = new QHBoxLayout;
    insertRow->addWidget(placeholders_, 1);
    insertRow->addWidget(insert_);
    fields->addLayout(insertRow, 3, 1, 1, 2);

    QPushButton* add = ProgButton("btn_add", "&Add", this);
    QPushButton* remove = ProgButton("btn_delete", "&Delete", this);
    QPushButton* cancel = ProgButton("btn_cancel", "&Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    ok_->setDefault(true);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { RowSelected(); });
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
        TProgramCollectionItem* entry = SelectedEntry();
        if (!entry)
            return;
        entry->Title = QStringToBytes(t);
        // The item is already up to date when the row changes. Renaming "b" to "z" moves the row
        // down while it stays selected. A non-null entry implies a selected row, so first() is
        // valid.
        list_->selectedItems().first()->setText(0, t);
    });
    connect(params_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (TProgramCollectionItem* entry = SelectedEntry())
            entry->Params = QStringToBytes(t);
    });
    connect(programButton_, &QToolButton::clicked, this, [this] { ChooseProgram(); });
    connect(insert_, &QPushButton::clicked, this, [this] { InsertPlaceholder(); });
    connect(add, &QPushButton::clicked, this, [this] { AddEntry(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteEntry(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 400);
    // With no row selected this empties and disables the fields until one is chosen.
    RowSelected();
    Phrases().TranslateForm(this);
}

bool TFormExtProgs::LoadFromFile(const std::string& path)
{
    path_ = path;
    // Rows hold addresses of items that the load replaces, so they go first.
    list_->clear();
    if (!LoadListReporting(programs_, path))
        return false;
    // This sets the order in programs_ and so in the file; later renames and additions move rows
    // in the view but do not reorder programs_.
    programs_.SortByTitle();
    for (int i = 0; i < programs_.Count(); ++i)
        AddRow(programs_.GetItem(i));
    RowSelected();
    return true;
}

QTreeWidgetItem* TFormExtProgs::AddRow(TProgramCollectionItem& item)
{
    auto* row = new TProgramRow;
    // The texts are set before the row joins the list, so it arrives with the title it is sorted
    // by.
    row->setText(0, BytesToQString(item.Title));
    row->setText(1, BytesToQString(item.Filename));
    // This relies on the item keeping its address while the row exists, also when further items
    // are added.
    row->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(&item)));
    list_->addTopLevelItem(row);
    return row;
}

TProgramCollectionItem* TFormExtProgs::SelectedEntry() const
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty()
               ? nullptr
               : reinterpret_cast<TProgramCollectionItem*>(selected.first()->data(0, kEntryRole).value<quintptr>());
}

void TFormExtProgs::RowSelected()
{
    const TProgramCollectionItem* entry = SelectedEntry();
    // setText does not fire textEdited, so showing an item does not write to it.
    title_->setText(entry ? BytesToQString(entry->Title) : QString());
    program_->setText(entry ? BytesToQString(entry->Filename) : QString());
    params_->setText(entry ? BytesToQString(entry->Params) : QString());
    // The element type is spelled out because the fields are pointers to different widget classes,
    // from which no common type can be deduced.
    for (QWidget* field : std::initializer_list<QWidget*>{title_, program_, programButton_, params_, placeholders_, insert_})
        field->setEnabled(entry != nullptr);
}

bool TFormExtProgs::SetProgramFile(const std::string& file)
{
    TProgramCollectionItem* entry = SelectedEntry();
    if (!entry)
        return false;
    struct stat info {};
    // stat follows symbolic links, so a link to a program passes. The regular-file test is needed
    // because folders usually carry the execute bit too. On failure the item keeps its former
    // program.
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(file.c_str(), X_OK) != 0) {
        Dialogs().MessageDlgFmt("\"%s\" is not a program that can be started.", {file}, mtError, Btn(mbOK), 0);
        return false;
    }
    entry->Filename = file;
    program_->setText(BytesToQString(file));
    list_->selectedItems().first()->setText(1, BytesToQString(file));
    return true;
}

void TFormExtProgs::ChooseProgram()
{
    std::string file;
    // A handler set from outside replaces the file dialog; when it returns false the item is left
    // alone.
    if (OnChooseProgram) {
        if (!OnChooseProgram(file))
            return;
    } else {
        const QString name = QFileDialog::getOpenFileName(this, TrText(Phrase("Select program file")),
                                                          BytesToQString(SelectedEntry() ? SelectedEntry()->Filename : ""));
        if (name.isEmpty())
            return;
        // Back to the bytes of the file system, the form that stat and access need.
        file = QFile::encodeName(name).toStdString();
    }
    // The result can be ignored, since SetProgramFile reports a refused file itself.
    SetProgramFile(file);
}

void TFormExtProgs::InsertPlaceholder()
{
    TProgramCollectionItem* entry = SelectedEntry();
    if (!entry)
        return;
    // insert() would replace a selection, so the text goes in after it instead. With "foo"
    // selected in "-o foo", end is 6 and the field becomes -o foo"{url}". The end must be read
    // before deselect() discards it.
    const int end = params_->hasSelectedText() ? params_->selectionEnd() : params_->cursorPosition();
    params_->deselect();
    params_->setCursorPosition(end);
    params_->insert(placeholders_->currentText());
    // Takes the whole text of the field, so item and field agree after the insertion.
    entry->Params = QStringToBytes(params_->text());
}

void TFormExtProgs::AddEntry()
{
    TProgramCollectionItem& entry = programs_.Add();
    entry.Title = Phrases().Translate("new entry");
    QTreeWidgetItem* row = AddRow(entry);
    // Selects by pointer, because sorting may have placed the new row anywhere in the list. The
    // selection then fills the fields through RowSelected.
    list_->setCurrentItem(row);
    row->setSelected(true);
}

void TFormExtProgs::DeleteEntry()
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // Read before the row is deleted, since the address is stored in the row.
    const auto* entry = reinterpret_cast<const TProgramCollectionItem*>(selected.first()->data(0, kEntryRole).value<quintptr>());
    // The row goes before its item: a selection change during the removal calls RowSelected, which
    // must not find a row whose item is already freed.
    delete selected.first();
    for (int i = 0; i < programs_.Count(); ++i)
        if (&programs_.GetItem(i) == entry) {
            programs_.Delete(i);
            break;
        }
    // Deleting a row can pass the selection to a neighbour; clearing it means a second press of
    // Delete does not remove that one as well.
    list_->clearSelection();
    RowSelected();
}

bool TFormExtProgs::SaveToFile(const std::string& path) { return SaveListReporting(programs_, path); }

void TFormExtProgs::OkClicked()
{
    // On failure the dialog stays open, so the user can try again without losing edits.
    if (SaveToFile(path_))
        accept();
}
