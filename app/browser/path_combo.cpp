#include "path_combo.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

TPathCombo::TPathCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed text never becomes an item: the list is always the shown folder's chain.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(this, &QComboBox::activated, this, [this](int index) { Choose(itemText(index)); });
}

void TPathCombo::SetPath(const QString& folder)
{
    path_ = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
    const QSignalBlocker block(this);
    clear();
    if (path_.isEmpty()) {
        setEditText({});
        return;
    }
    for (QString up = path_;;) {
        addItem(QDir::toNativeSeparators(up), up);
        const QString parent = QFileInfo(up).path();
        if (parent == up || up == QStringLiteral("/"))
            break;
        up = parent;
    }
    setCurrentIndex(0);
    setEditText(path_);
}

void TPathCombo::Choose(const QString& text)
{
    QString typed = text.trimmed();
    if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/")))
        typed = QDir::homePath() + typed.mid(1);
    const QString clean = typed.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(typed).absoluteFilePath());
    if (clean.isEmpty() || !QFileInfo(clean).isDir()) {
        const QString shown = path_;
        SetPath(shown);
        if (!typed.isEmpty())
            Dialogs().MessageDlgFmt("There is no folder \"%s\".", {QStringToBytes(typed)}, mtError, Btn(mbOK), 0);
        return;
    }
    if (clean == path_) {
        SetPath(path_);
        return;
    }
    emit FolderChosen(clean);
}

void TPathCombo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Choose(currentText());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && currentText() != path_) {
        SetPath(path_);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TPathCombo::focusOutEvent(QFocusEvent* event)
{
    // Half-typed text is not left standing for a folder that is not shown.
    if (!view()->isVisible())
        SetPath(path_);
    QComboBox::focusOutEvent(event);
}
