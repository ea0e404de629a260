/*
 * Lets the user edit the entity list in a dialog, with a list box on one side and two fields for
 * the selected row on the other. Row numbers in the list box serve directly as indexes into the
 * collection, so each add, delete or sort has to be carried out on both. Typing changes the
 * collection at once and rewrites the row's text, while the file is written only when the dialog
 * is confirmed. Loading and saving both sort by character code and rebuild the rows.
 */
#include "entity_ed_form.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/exceptions.h"
#include "settings/ui/phrase_translator.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Qt makes buttons in a dialog auto-default, so Enter could press whichever one has the focus.
    // With this off, Enter goes to the default button, OK.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TEntityEdForm::TEntityEdForm(QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)), entityEdit_(new QLineEdit(this)), codeEdit_(new QLineEdit(this)),
      add_(NewButton("btn_add", Phrase("&Add"), this)), delete_(NewButton("btn_delete", Phrase("&Delete"), this)),
      ok_(NewButton("btn_ok", Phrase("&Ok"), this)), cancel_(NewButton("btn_cancel", Phrase("&Cancel"), this))
{
    setObjectName("EntityEdForm");
    setWindowTitle("Entities");
    list_->setObjectName("ListBox_Entities");
    entityEdit_->setObjectName("Edit_Entity");
    entityEdit_->setMaxLength(1);
    codeEdit_->setObjectName("Edit_EntityCode");
    auto* entityLabel = new QLabel(Phrase("E&ntity"), this);
    entityLabel->setObjectName("Label_Entity");
    entityLabel->setBuddy(entityEdit_);
    auto* codeLabel = new QLabel(Phrase("&Entity code"), this);
    codeLabel->setObjectName("Label_EntityCode");
    codeLabel->setBuddy(codeEdit_);

    auto* fields = new QGridLayout;
    fields->addWidget(entityLabel, 0, 0);
    fields->addWidget(entityEdit_, 0, 1);
    fields->addWidget(codeLabel, 1, 0);
    fields->addWidget(codeEdit_, 1, 1);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(add_);
    editButtons->addWidget(delete_);
    editButtons->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(editButtons);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(right, 1);
    auto* closeButtons = new QHBoxLayout;
    closeButtons->addStretch();
    closeButtons->addWidget(ok_);
    closeButtons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(closeButtons);
    ok_->setDefault(true);

    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { RowSelected(SelectedRow()); });
    // textEdited fires for typing only. The setText calls in RowSelected therefore do not come
    // back as edits of the row being shown.
    connect(entityEdit_, &QLineEdit::textEdited, this, [this](const QString& t) { EntityEdited(t); });
    connect(codeEdit_, &QLineEdit::textEdited, this, [this](const QString& t) { CodeEdited(t); });
    connect(add_, &QPushButton::clicked, this, [this] { AddEntity(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteEntity(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    RowSelected(-1);
    Phrases().TranslateForm(this);
}

bool TEntityEdForm::LoadFromFile(const std::string& path)
{
    // OkClicked saves to this path.
    fileName_ = path;
    try {
        entities_.LoadFromFile(path);
    } catch (const Exception& e) {
        // Drops whatever was read before the failure, so that the list box and the collection are
        // both empty.
        entities_.Clear();
        FillList();
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
        return false;
    }
    entities_.SortByTargetChar();
    FillList();
    return true;
}

bool TEntityEdForm::SaveToFile(const std::string& path)
{
    // The selection is remembered as an item, not as a row, because sorting may give it another
    // row.
    const TEntityCollectionItem* selected = SelectedRow() >= 0 ? &entities_.GetItem(SelectedRow()) : nullptr;
    entities_.SortByTargetChar();
    FillList();
    for (int i = 0; selected && i < entities_.Count(); ++i)
        if (&entities_.GetItem(i) == selected)
            SelectRow(i);
    try {
        // A false answer and an exception are both shown to the user and reported as false, which
        // keeps the dialog open.
        if (!entities_.SaveToFile(path)) {
            Dialogs().MessageDlgFmt("Cannot save \"%s\".", {path}, mtError, Btn(mbOK), 0);
            return false;
        }
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
        return false;
    }
    return true;
}

void TEntityEdForm::FillList()
{
    list_->clear();
    for (int i = 0; i < entities_.Count(); ++i)
        list_->addItem(RowText(i));
    // Brings the fields in line with the rebuilt list, whose old selection went with the old rows.
    RowSelected(SelectedRow());
}

QString TEntityEdForm::RowText(int index) const
{
    const TEntityCollectionItem& e = entities_.GetItem(index);
    return BytesToQString(e.CharText() + " -> " + e.ReplaceString);
}

int TEntityEdForm::SelectedRow() const
{
    // Asks for the selection and not the current row, since Qt can keep a current row after the
    // selection is cleared.
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void TEntityEdForm::SelectRow(int row)
{
    if (row < 0)
        list_->clearSelection();
    else
        list_->setCurrentRow(row);
    // Called directly because Qt sends no signal when the selection stays the same, though the
    // entity behind that row may have changed.
    RowSelected(SelectedRow());
}

void TEntityEdForm::RowSelected(int row)
{
    // The upper bound matters during a delete: the collection is already shorter while the list
    // box can still report a row past its end.
    const bool on = row >= 0 && row < entities_.Count();
    entityEdit_->setText(on ? BytesToQString(entities_.GetItem(row).CharText()) : QString());
    codeEdit_->setText(on ? BytesToQString(entities_.GetItem(row).ReplaceString) : QString());
    entityEdit_->setEnabled(on);
    codeEdit_->setEnabled(on);
}

void TEntityEdForm::EntityEdited(const QString& text)
{
    const int row = SelectedRow();
    // An emptied field keeps the old character, so the user can erase it and type another.
    if (row < 0 || text.isEmpty())
        return;
    TEntityCollectionItem& e = entities_.GetItem(row);
    const QList<uint> chars = text.toUcs4();
    // The stored code is the Windows-1252 one: the euro sign U+20AC is kept as 128. Results below
    // 1 are refused and the old character is put back.
    const int code = chars.isEmpty() ? -1 : UnicodeToWindows1252(char32_t(chars.first()));
    if (code < 1) {
        // Only characters of the 8-bit code page have a code to store.
        entityEdit_->setText(BytesToQString(e.CharText()));
        return;
    }
    e.TargetChar = code;
    list_->item(row)->setText(RowText(row));
}

void TEntityEdForm::CodeEdited(const QString& text)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Unlike the character, an empty replacement is accepted and stored.
    entities_.GetItem(row).ReplaceString = QStringToBytes(text);
    list_->item(row)->setText(RowText(row));
}

// The new entity stands at the end with placeholder values until the next save sorts it into
// place.
void TEntityEdForm::AddEntity()
{
    TEntityCollectionItem& e = entities_.Add();
    e.TargetChar = 'x';
    e.ReplaceString = "[...]";
    list_->addItem(RowText(entities_.Count() - 1));
    SelectRow(entities_.Count() - 1);
}

void TEntityEdForm::DeleteEntity()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    entities_.Delete(row);
    // takeItem hands over ownership of the row, so it has to be deleted here.
    delete list_->takeItem(row);
    // Selects the row that moved up, or the new last one: deleting row 4 of rows 0-4 selects row
    // 3. With nothing left the result is -1, which clears the selection and disables the fields.
    SelectRow(std::min(row, entities_.Count() - 1));
}

void TEntityEdForm::OkClicked()
{
    // After a failed save the edits stay in the open dialog for another try.
    if (SaveToFile(fileName_))
        accept();
}
