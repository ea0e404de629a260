// Ctrl+H and Ctrl+J walk the active file profiles, Ctrl+K and Ctrl+L the open documents, in the icon
// picker shown while Ctrl is held; when the picker goes, the active text takes the chosen profile, or the
// chosen document comes forward.
#pragma once
#include <QObject>
#include <QPointer>

class QKeyEvent;
class TIconSelForm;
class TImageList;
class TMDIChildForm;
struct TDocumentWorkspace;

class TDocumentPicker : public QObject {
    Q_OBJECT
public:
    // largeImages: the pictures the icon indexes of the profiles and documents name; all outlive this.
    TDocumentPicker(TIconSelForm& picker, TDocumentWorkspace& workspace, const TImageList& largeImages,
                    QObject* parent = nullptr);

    // The main window's key handlers; a key they take is accepted.
    void FormKeyDown(QKeyEvent* event);
    void FormKeyUp(QKeyEvent* event);

private:
    enum TMode { pmNone, pmProfiles, pmDocuments };
    bool Fill(TMode mode);
    void FillProfiles();
    void FillDocuments();
    void Show();
    void PickerHidden();

    TIconSelForm& picker_;
    TDocumentWorkspace& workspace_;
    TMode mode_ = pmNone;
    // The text document the profile is chosen for.
    QPointer<TMDIChildForm> target_;
};
