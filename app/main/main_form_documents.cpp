// The main window around its documents: the status bar, the task bar, the clipboard and the active document
// followed, and the image element of a dropped picture.
#include "main_form.h"
#include "app/documents/document_creation.h"
#include "app/documents/mdi_child_form.h"
#include "app/documents/tb_taskbar.h"
#include "app/main/document_commands.h"
#include "app/main/image_tag.h"
#include "app/main/main_actions.h"
#include "app/main/scheme_commands.h"
#include "platform/gui/collapsible_band.h"
#include "platform/codepage.h"
#include "settings/file_profiles.h"
#include "settings/ini_file.h"
#include "settings/manual_options.h"
#include "settings/ui/pb_clipboard.h"
#include "settings/ui/phrase_translator.h"
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QStringList>
#include <algorithm>

namespace {

// Panel widths in pixels; the last panel stretches.
constexpr int kPanelWidths[TMainForm::kStatusPanels - 1] = {100, 21, 21, 40, 40, 250, 90};
// The pictures of Images_High that the text-document and modified signs show.
constexpr int kTextSignImage = 16, kModifiedSignImage = 2;

} // namespace

void TMainForm::BuildStatusBar()
{
    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("Status"));
    for (int i = 0; i < kStatusPanels; ++i) {
        auto* panel = new QLabel(status);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setTextFormat(Qt::PlainText);
        if (i + 1 < kStatusPanels) {
            // The caret's line and column are shown whole, up to the largest line number.
            const bool caret = i == 3 || i == 4;
            const int wide = panel->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 8;
            panel->setFixedWidth(caret ? std::max(kPanelWidths[i], wide) : kPanelWidths[i]);
            status->addWidget(panel);
        } else {
            status->addWidget(panel, 1);
        }
        StatusPanels[size_t(i)] = panel;
    }
    for (int sign : {1, 2})
        StatusPanels[size_t(sign)]->setAlignment(Qt::AlignCenter);
    MainProgressBar = new QProgressBar(StatusPanels[0]);
    MainProgressBar->setObjectName(QStringLiteral("MainProgressBar"));
    MainProgressBar->setRange(0, 100);
    MainProgressBar->setValue(0);
    MainProgressBar->setTextVisible(false);
    auto* layout = new QHBoxLayout(StatusPanels[0]);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MainProgressBar);
}

void TMainForm::SetStatusSigns()
{
    // A disabled sign is drawn greyed: no text document, or no change.
    StatusPanels[1]->setPixmap(Actions->Images().Image(kTextSignImage));
    StatusPanels[2]->setPixmap(Actions->Images().Image(kModifiedSignImage));
}

void TMainForm::SetUpDocumentBar()
{
    Taskbar->setWindowTitle(BytesToQString(Phrases().Translate("Opened documents")));
    Taskbar->SetImages(&SchemeCommands->ImagesFile);
    Taskbar->UseSeparators = false;
    Taskbar->SetHideOnEmpty(true);
    Taskbar->SetShowed(true);
    Taskbar->SetMultiLine(ManualOptions->MultiLineTaskbar);
    // After the button went with its window, once that window is gone.
    Taskbar->OnTaskAfterDestroy = [this] {
        QMetaObject::invokeMethod(this, [this] { UpdateDocumentUI(false); }, Qt::QueuedConnection);
    };

    // Whichever way a document becomes the active one (a click, the Window menu, Ctrl+Tab, the task bar),
    // the commands and the Edit menu are its own.
    connect(MDIArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        KeepMaximized(window);
        if (window) {
            FollowDocuments();
            SchemeCommands->RefreshProfileMarks();
        }
    });
    ClipBoardNotify = new TPBClipBoard(this);
    // The documents read the clipboard on the same signal; the refresh comes after them.
    ClipBoardNotify->OnChange = [this](TPBClipBoard*) {
        QMetaObject::invokeMethod(this, [this] { FollowDocuments(); }, Qt::QueuedConnection);
    };
    ClipBoardNotify->Loaded();
}

void TMainForm::KeepMaximized(QMdiSubWindow* window)
{
    // The area maximises each document it activates while the active one is maximised, but not the one
    // that comes forward when a maximised document closes: that one is maximised here.
    // The one that went may still be on its way out of the area's list.
    const bool gone =
        !activeWindow_ || !MDIArea->subWindowList().contains(static_cast<QMdiSubWindow*>(activeWindow_.data()));
    if (!window) {
        // None active while the program is not (a box of its own is up, as when closing asks to save): the
        // documents are as they were, and the next one to come forward is shown as the last one was.
        if (MDIArea->subWindowList().isEmpty()) {
            activeWindow_ = nullptr;
            activeMaximized_ = false;
        }
        return;
    }
    if (gone && activeMaximized_ && !window->isMaximized())
        window->showMaximized();
    activeWindow_ = window;
    activeMaximized_ = window->isMaximized();
    if (window->property("bmStateFollowed").toBool())
        return;
    window->setProperty("bmStateFollowed", true);
    connect(window, &QMdiSubWindow::windowStateChanged, this,
            [this, window](Qt::WindowStates, Qt::WindowStates now) {
                if (window == activeWindow_)
                    activeMaximized_ = now.testFlag(Qt::WindowMaximized);
            });
}

void TMainForm::FollowDocuments()
{
    if (!destroyed_)
        UpdateDocumentUI(false);
}

void TMainForm::LoadDocumentLayout(const TIniFile& ini)
{
    Taskbar->SetShowed(ini.ReadBool("TaskBar", "Showed", Taskbar->Showed()));
    for (const auto& [name, value] : ini.ReadSectionValues("MaxBands"))
        Workspace->BandStates[name] = value == "1";
}

void TMainForm::SaveDocumentLayout(TIniFile& ini)
{
    // The map holds every band of [MaxBands] as read at start: the main window's own are saved as they are now.
    QStringList live;
    for (const TCollapsibleBand* band : findChildren<TCollapsibleBand*>())
        live << band->objectName();
    for (const auto& [name, expanded] : Workspace->BandStates)
        if (!live.contains(BytesToQString(name), Qt::CaseInsensitive))
            ini.WriteBool("MaxBands", name, expanded);
    ini.WriteBool("TaskBar", "Showed", Taskbar->Showed());
}

std::string TMainForm::MakeImageTag(const std::string& fileName)
{
    const TMDIChildForm* active = Actions ? Actions->ActiveDocument() : nullptr;
    const std::string tag = BuildImageTagOf(fileName, active ? active->FilePath() : std::string(), *ManualOptions);
    if (!tag.empty())
        QGuiApplication::clipboard()->setText(BytesToQString(tag));
    return tag;
}

QAction* TMainForm::MainAction(const std::string& name) { return Actions ? Actions->Find(name) : nullptr; }
