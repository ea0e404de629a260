/*
 * Keeps an editable combo in step with one shown folder and turns a picked item or typed text into
 * a request for another. Both routes end in ChooseBytes, which checks the folder and either emits
 * FolderChosen or puts the old text back. path_ changes in SetPath alone, so whoever handles
 * FolderChosen must call SetPath to make the new folder the shown one.
 */
#include "path_combo.h"
#include "platform/byte_folder.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

TPathCombo::TPathCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed text never becomes an item: the list is always the shown folder's chain.
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's default completer for an editable combo completes inline without regard to case, so it
    // could alter a folder name while it is typed.
    setCompleter(nullptr);
    // activated comes from a user's pick, not from setCurrentIndex, so SetPath cannot set off a
    // choice.
    connect(this, &QComboBox::activated, this, [this](int index) {
        ChooseBytes(itemData(index).toByteArray().toStdString(), itemText(index));
    });
}

void TPathCombo::SetPath(const std::string& folder)
{
    path_ = folder.empty() ? std::string() : CleanFolderPath(folder);
    // Refilling the list would otherwise report each passing change of index and text to
    // listeners.
    const QSignalBlocker block(this);
    clear();
    if (path_.empty()) {
        setEditText({});
        return;
    }
    // "/a/b" gives the items "/a/b", "/a" and "/". The loop ends only at "/", so path_ has to be
    // absolute here.
    for (std::string up = path_;;) {
        addItem(QDir::toNativeSeparators(BytesToQString(up)), QByteArray::fromStdString(up));
        if (up == "/")
            break;
        const size_t slash = up.rfind('/');
        up = slash == 0 ? std::string("/") : up.substr(0, slash);
    }
    setCurrentIndex(0);
    setEditText(BytesToQString(path_));
}

void TPathCombo::Choose(const QString& text)
{
    QString typed = text.trimmed();
    // The text of an item stands for that item's folder, whatever bytes its names are.
    for (int i = 0; i < count(); ++i)
        if (!typed.isEmpty() && itemText(i) == typed) {
            ChooseBytes(itemData(i).toByteArray().toStdString(), typed);
            return;
        }
    // With the home folder /home/u, "~/pics" becomes "/home/u/pics"; a form such as "~name" is
    // left as typed.
    if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/")))
        typed = QDir::homePath() + typed.mid(1);
    ChooseBytes(typed.isEmpty() ? std::string() : QFile::encodeName(typed).toStdString(), text.trimmed());
}

void TPathCombo::ChooseBytes(const std::string& folder, const QString& typed)
{
    const std::string clean = folder.empty() ? std::string() : CleanFolderPath(folder);
    if (clean.empty() || !IsFolderPath(clean)) {
        const std::string shown = path_;
        SetPath(shown);
        if (!typed.isEmpty())
            Dialogs().MessageDlgFmt("There is no folder \"%s\".", {QStringToBytes(typed)}, mtError, Btn(mbOK), 0);
        return;
    }
    // Nothing is asked for when the folder is already shown, but the edit text may be another
    // spelling of it and is put back.
    if (clean == path_) {
        SetPath(path_);
        return;
    }
    emit FolderChosen(clean);
}

void TPathCombo::keyPressEvent(QKeyEvent* event)
{
    // Accepting the key keeps it from the parent widgets, where a dialog would press its default
    // button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Choose(currentText());
        event->accept();
        return;
    }
    // Escape first undoes an edit; with the text unchanged it goes on to the base class.
    if (event->key() == Qt::Key_Escape && currentText() != BytesToQString(path_)) {
        SetPath(path_);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// Opening the popup also takes the focus away, and refilling then would clear the list under the
// user's pick.
void TPathCombo::focusOutEvent(QFocusEvent* event)
{
    // Half-typed text is not left standing for a folder that is not shown.
    if (!view()->isVisible())
        SetPath(path_);
    QComboBox::focusOutEvent(event);
}
