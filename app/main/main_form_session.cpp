// The end of a session from outside and the restart after it: the unsaved text of every modified text
// document is kept as a recovery copy (platform/recovery_copy.h) when a signal or a lost display ends the
// program, and the next start offers each copy with its document.
#include "main_form.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/main/application.h"
#include "app/main/data_menus.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/recovery_copy.h"
#include "settings/file_profiles.h"
#include <QMdiArea>
#include <QPointer>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

// The copy a restored document's text came from: it stays until the document is closed, or until the
// next end has kept the text again.
constexpr const char* kRecoveryCopyProperty = "recoveryCopy";

// The text window on the file, reached through whichever link (the open routine's rule).
THTMLChildForm* TextWindowOf(QMdiArea& area, const std::string& fileName)
{
    return qobject_cast<THTMLChildForm*>(DocumentWindowOf(area, fileName));
}

std::string ProfileName(const THTMLChildForm& window)
{
    return window.Profile ? window.Profile->Profile().Name : std::string();
}

} // namespace

void TMainForm::KeepRecoveryCopies()
{
    for (QMdiSubWindow* sub : MDIArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* window = qobject_cast<THTMLChildForm*>(sub);
        if (!window)
            continue;
        const std::string earlier = window->property(kRecoveryCopyProperty).toByteArray().toStdString();
        if (window->HasState(dsModified)) {
            const TRecoveryCopy copy{window->FileName(), QStringToBytes(window->windowTitle()), ProfileName(*window),
                                     window->GetDocumentBytes().Bytes()};
            std::string why;
            if (WriteRecoveryCopy(copy, why).empty()) {
                // Nothing can be asked any more: a terminal or the session's log is all there is.
                std::cerr << "brindlemark: the unsaved text of \"" << copy.Caption << "\" could not be kept: " << why
                          << "\n";
                continue;
            }
        }
        if (!earlier.empty())
            ::unlink(earlier.c_str());
        window->setProperty(kRecoveryCopyProperty, QVariant());
    }
}

void TMainForm::OfferRecoveryCopies()
{
    for (const std::string& path : FindRecoveryCopies()) {
        if (sessionEnding_ || TBrindlemarkApplication::TerminationPending())
            return;
        TRecoveryCopy copy;
        std::string why;
        if (!ReadRecoveryCopy(path, copy, why)) {
            Dialogs().MessageDlgFmt("A recovery copy of unsaved text cannot be read; it stays where it is. %s", {why},
                                    mtWarning, Btn(mbOK), 0);
            continue;
        }
        // Beside its file: the document opens first and is the one in front while the question is up.
        THTMLChildForm* window = nullptr;
        std::error_code ec;
        if (!copy.FileName.empty() && std::filesystem::is_regular_file(copy.FileName, ec)) {
            OpenFile(copy.FileName);
            if ((window = TextWindowOf(*MDIArea, copy.FileName)))
                MDIArea->setActiveSubWindow(window);
        }
        // The copy holds the document's own bytes, in the page its file is read in.
        if (window && window->GetDocumentBytes().Bytes() == copy.Text) {
            ::unlink(path.c_str()); // nothing was lost
            continue;
        }
        const QPointer<THTMLChildForm> alive(window);
        const std::string named = copy.FileName.empty() ? copy.Caption : copy.FileName;
        const int answer =
            window ? Dialogs().MessageDlgFmt("\"%s\" had changes that were not saved when the program was ended. They "
                                             "were kept in \"%s\".%sPut them back into the document? (It then holds "
                                             "them, not yet saved.)",
                                             {named, path, "\n\n"}, mtConfirmation, Btn(mbYes) | Btn(mbNo), 0)
                   : Dialogs().MessageDlgFmt("The text of \"%s\" was not saved when the program was ended. It was kept "
                                             "in \"%s\".%sOpen it as a new document?",
                                             {named, path, "\n\n"}, mtConfirmation, Btn(mbYes) | Btn(mbNo), 0);
        if (sessionEnding_ || TBrindlemarkApplication::TerminationPending())
            return;
        if (answer != mrYes) {
            Dialogs().MessageDlgFmt("The unsaved text of \"%s\" stays in \"%s\"; it is offered again at the next start.",
                                    {named, path}, mtInformation, Btn(mbOK), 0);
            continue;
        }
        // A document closed while the question was up gets the text as a new one.
        window = alive.data();
        if (window)
            window->SetDocumentBytes(TPageBytes(copy.Text, window->Editor->Store().CodePage()));
        else if (DataMenus && (window = DataMenus->NewDocument(copy.Profile, nullptr))) {
            // Its bytes are read as a file's are, and taken as they are.
            const TCodePage page = CodePageOfBytes(copy.Text);
            window->Editor->Store().SetCodePage(page);
            window->SetDocumentBytes(TPageBytes(copy.Text, page));
        }
        if (!window)
            continue;
        window->setProperty(kRecoveryCopyProperty, QByteArray::fromStdString(path));
        // Closed by the user (saved, or its text thrown away on purpose): the copy has served.
        connect(window, &QObject::destroyed, this, [this, path] {
            if (!sessionEnding_)
                ::unlink(path.c_str());
        });
    }
}
