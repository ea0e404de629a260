/*
 * Builds the commit message dialog and converts messages between their typed form and the one-line
 * form kept in the history. Choosing a history entry decodes it and replaces the text of the memo,
 * without touching the history. The history vector belongs to the caller and changes only in
 * GetMessage, which neither OK nor Cancel calls; the caller runs it after the dialog was accepted.
 */
#include "cvs_commit_form.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include "settings/ui/phrase_translator.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// Turns each LF into the two characters "\" and "n", so that an entry stays on one line in the
// combo box: "fix", LF, "test" becomes "fix\ntest".
std::string StoredCommitMessage(const std::string& message)
{
    std::string stored;
    for (char c : message)
        if (c == '\n')
            stored += "\\n";
        else
            stored += c;
    return stored;
}

std::string CommitMessageFromStored(const std::string& stored)
{
    std::string message;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 1 < stored.size() && stored[i + 1] == 'n') {
            message += '\n';
            ++i;
        } else {
            message += stored[i];
        }
    }
    return message;
}

TCVSCommitForm::TCVSCommitForm(std::vector<std::string>& history, QWidget* parent)
    : QDialog(parent), history_(history)
{
    setObjectName("CVSCommitForm");
    setWindowTitle("CVS Commit");
    auto* layout = new QVBoxLayout(this);
    Message = new QLabel(this);
    Message->setObjectName("Message");
    Message->setText("&Message");
    MemoMessage = new QPlainTextEdit(this);
    MemoMessage->setObjectName("MemoMessage");
    MemoMessage->setTabChangesFocus(true);
    Message->setBuddy(MemoMessage);
    ComboBoxMessage = new QComboBox(this);
    ComboBoxMessage->setObjectName("ComboBoxMessage");
    ComboBoxMessage->setEditable(false);
    ComboBoxMessage->setMinimumContentsLength(40);
    ComboBoxMessage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const std::string& entry : history_)
        ComboBoxMessage->addItem(BytesToQString(entry));
    // Adding items to an empty combo box selects the first one; without this reset an old message
    // would look chosen while the memo is empty.
    ComboBoxMessage->setCurrentIndex(-1);
    ComboBoxMessage->setEnabled(!history_.empty());
    connect(ComboBoxMessage, &QComboBox::activated, this, &TCVSCommitForm::HistoryChosen);
    btn_ok = new QPushButton(this);
    btn_ok->setObjectName("btn_ok");
    btn_ok->setText("&OK");
    btn_cancel = new QPushButton(this);
    btn_cancel->setObjectName("btn_cancel");
    btn_cancel->setText("&Cancel");
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The memo takes Enter for its line breaks; Ctrl+Enter commits from anywhere.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_cancel);
    layout->addWidget(Message);
    layout->addWidget(MemoMessage, 1);
    layout->addWidget(ComboBoxMessage);
    layout->addLayout(buttons);
    resize(420, 260);
    MemoMessage->setFocus();
    Phrases().TranslateForm(this);
}

void TCVSCommitForm::HistoryChosen(int index)
{
    if (index >= 0 && size_t(index) < history_.size())
        MemoMessage->setPlainText(BytesToQString(CommitMessageFromStored(history_[size_t(index)])));
}

std::string TCVSCommitForm::GetMessage()
{
    const std::string message = QStringToBytes(MemoMessage->toPlainText());
    // Trim serves this test only; a message with text keeps its outer blanks and line breaks.
    if (Trim(message).empty())
        return kDefaultMessage;
    const std::string stored = StoredCommitMessage(message);
    // An equal older entry is removed first, so a reused message moves to the front and does not
    // push out another one.
    std::erase_if(history_, [&](const std::string& entry) { return AnsiSameText(entry, stored); });
    // Makes room for the new entry: 20 entries shrink to 19 before the insert, and a longer list
    // passed in is cut as well.
    while (history_.size() >= kMaxHistory)
        history_.pop_back();
    history_.insert(history_.begin(), stored);
    return message;
}
