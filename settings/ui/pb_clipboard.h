// Tells the main window whenever the clipboard's content changes, whichever program changed it.
#pragma once
#include <QObject>
#include <QString>
#include <functional>

class TPBClipBoard : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
public:
    explicit TPBClipBoard(QObject* owner = nullptr);

    std::function<void(TPBClipBoard* sender)> OnChange;

    // Starts listening once the owner has set OnChange, and reports the content there is now, once.
    void Loaded();
    bool Listening() const { return listening_; }

    QString Version() const { return QStringLiteral("1.20.00.00"); }
    void SetVersion(const QString&) {}

private:
    void Changed();
    bool listening_ = false;
};
