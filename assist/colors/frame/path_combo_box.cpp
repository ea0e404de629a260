/*
 * Each entry holds its full path as item data and tool tip, while the visible text is a shortened
 * copy made from that data. SetPaths and every resize rebuild the copy through ElideTexts, and
 * PathAt reads the data, so eliding loses nothing.
 */
#include "path_combo_box.h"
#include "platform/codepage.h"
#include <QSignalBlocker>
#include <QStyleOptionComboBox>

TPathComboBox::TPathComboBox(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
}

void TPathComboBox::SetPaths(const std::vector<std::string>& paths)
{
    // Blocked until the function returns, so clear, addItem and setCurrentIndex emit nothing to
    // listeners.
    const QSignalBlocker quiet(this);
    clear();
    for (const std::string& p : paths) {
        const QString path = BytesToQString(p);
        addItem(path, path);
        setItemData(count() - 1, path, Qt::ToolTipRole);
    }
    ElideTexts();
    setCurrentIndex(paths.empty() ? -1 : 0);
}

std::string TPathComboBox::PathAt(int index) const
{
    return QStringToBytes(itemData(index).toString());
}

void TPathComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    ElideTexts();
}

void TPathComboBox::ElideTexts()
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The room is the edit field, without arrow and frame; at least 20 pixels are assumed.
    const int room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
    for (int i = 0; i < count(); ++i)
        setItemText(i, fontMetrics().elidedText(itemData(i).toString(), Qt::ElideMiddle, std::max(room, 20)));
}
