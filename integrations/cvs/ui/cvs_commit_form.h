// The commit dialog: the message, typed or taken from the history of earlier ones.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TCVSCommitForm : public QDialog {
    Q_OBJECT
public:
    static constexpr size_t kMaxHistory = 20;
    static constexpr const char* kDefaultMessage = "BM Commit";

    // history: the earlier messages, newest first, in their stored form (lines joined by "\" "n"); it
    // outlives the dialog and is updated by GetMessage.
    explicit TCVSCommitForm(std::vector<std::string>& history, QWidget* parent = nullptr);

    // The message of a dialog closed with OK: its lines joined by LF; "BM Commit" for a blank memo, which
    // leaves the history as it is. Otherwise the message goes to the front of the history.
    std::string GetMessage();

    QLabel* Message;
    QPlainTextEdit* MemoMessage;
    QComboBox* ComboBoxMessage;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;

private:
    void HistoryChosen(int index);

    std::vector<std::string>& history_;
};

// The stored form of a message (its lines joined by "\" "n") and back (each "\" "n" a line break).
std::string StoredCommitMessage(const std::string& message);
std::string CommitMessageFromStored(const std::string& stored);
