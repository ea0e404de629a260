/*
 * Builds the language chooser and reports the file picked. The constructor creates the widgets,
 * translates them and fills the list. Each row shows a display text and carries its full entry,
 * from which GetSelectedFile takes the file name.
 */
#include "language_select_form.h"
#include "phrase_translator.h"
#include "platform/codepage.h"
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kItemHeight = 16;
// Keeps the full entry beside the text shown, so the file name need not be recovered from the
// display text.
constexpr int kEntryRole = Qt::UserRole;

// Rows of a fixed height that show the display text only.
class TFixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};

} // namespace

TLanguageSelectForm::TLanguageSelectForm(TPhraseTranslator& phrases, std::string langDir, uint16_t userLangId,
                                         QWidget* parent)
    : QDialog(parent), langDir_(std::move(langDir)), userLangId_(userLangId)
{
    setObjectName(QStringLiteral("LanguageSelectForm"));
    setWindowTitle("Select language");
    ListBoxLanguages = new QListWidget(this);
    ListBoxLanguages->setObjectName(QStringLiteral("ListBoxLanguages"));
    // The view does not own its delegate; the list box as parent deletes it.
    ListBoxLanguages->setItemDelegate(new TFixedHeightDelegate(ListBoxLanguages));
    ListBoxLanguages->setUniformItemSizes(true);
    BtnOK = new QPushButton(this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setText("OK");
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBoxLanguages);
    layout->addWidget(BtnOK, 0, Qt::AlignHCenter);
    resize(260, 220);
    // Runs before the list is filled, so the language names are not there to be translated.
    phrases.TranslateForm(this);
    FillLanguageList();
}

void TLanguageSelectForm::FillLanguageList()
{
    ListBoxLanguages->clear();
    const TLanguageList list = ReadLanguageList(langDir_, userLangId_);
    for (const std::string& entry : list.Entries) {
        // Passing the list box appends the item, so row numbers match list.Entries and
        // list.Selected can serve as a row.
        auto* item = new QListWidgetItem(BytesToQString(EntryDisplayText(entry)), ListBoxLanguages);
        item->setData(kEntryRole, BytesToQString(entry));
    }
    ListBoxLanguages->setCurrentRow(list.Selected);
}

std::string TLanguageSelectForm::GetSelectedFile(const std::string& defaultFile) const
{
    const QList<QListWidgetItem*> selected = ListBoxLanguages->selectedItems();
    if (selected.isEmpty())
        return defaultFile;
    // This conversion must exactly reverse the one in FillLanguageList, or the name would not
    // match the file.
    return EntryFileName(QStringToBytes(selected.front()->data(kEntryRole).toString()));
}
