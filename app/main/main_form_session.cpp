// Unsaved text kept as it is typed (app/main/document_keeper.h), the end of a session from outside, and
// the next start, which offers what an earlier run kept with its document.
#include "main_form.h"
#include "app/documents/document_creation.h"
#include "app/documents/html_child_form.h"
#include "app/main/application.h"
#include "app/main/data_menus.h"
#include "app/main/document_keeper.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/kept_text.h"
#include "platform/recovery_copy.h"
#include "platform/streams.h"
#include "settings/auto_options.h"
#include "settings/folders.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

// The text window on the file, reached through whichever link (the open routine's rule).
THTMLChildForm* TextWindowOf(QMdiArea& area, const std::string& fileName)
{
    return qobject_cast<THTMLChildForm*>(DocumentWindowOf(area, fileName));
}

// Whether putting the kept text back would give the window nothing it lacks.
bool HoldsKeptText(THTMLChildForm& window, const TKeptText& kept)
{
    if (!kept.Edits.empty())
        return false;
    if (kept.Head.FileBase)
        return true;
    TMemoryStream bytes;
    return window.WriteKeptBytes(bytes) && bytes.DataString() == kept.Base;
}

bool Ending(bool sessionEnding) { return sessionEnding || TBrindlemarkApplication::TerminationPending(); }

constexpr const char* kPutBackQuestion =
    Phrase("\"%s\" had changes that were not saved when the program was ended. They were kept in \"%s\".%sPut them "
           "back into the document? (It then holds them, not yet saved.)");
constexpr const char* kNewDocumentQuestion =
    Phrase("The text of \"%s\" was not saved when the program was ended. It was kept in \"%s\".%sOpen it as a new "
           "document?");
constexpr const char* kStays =
    Phrase("The unsaved text of \"%s\" stays in \"%s\"; it is offered again at the next start.");

} // namespace

void TMainForm::DocumentEdited(TMDIChildForm* window, int32_t start, int32_t extent)
{
    if (auto* text = qobject_cast<THTMLChildForm*>(window); text && Keeper)
        Keeper->Edited(text, start, extent);
}

void TMainForm::DocumentLoaded(TMDIChildForm* window)
{
    if (auto* text = qobject_cast<THTMLChildForm*>(window); text && Keeper)
        Keeper->Loaded(text);
}

void TMainForm::DocumentSaved(TMDIChildForm* window)
{
    if (auto* text = qobject_cast<THTMLChildForm*>(window); text && Keeper)
        Keeper->Saved(text);
}

void TMainForm::TellKeepingTrouble(const std::string& folder, const std::string& why, const std::string& instead)
{
    const char* format = folder.empty()
                             ? Phrase("Unsaved text is kept while the window waits for the disk: the thread that "
                                      "would keep it could not start (%s).")
                         : instead.empty()
                             ? Phrase("Unsaved text cannot be kept in \"%s\" (%s), nor in any other folder: it would "
                                      "be lost if the program were ended now.%s")
                             : Phrase("Unsaved text cannot be kept in \"%s\" (%s). It is kept in \"%s\" instead.");
    const TFormatArgs args = folder.empty() ? TFormatArgs{why} : TFormatArgs{folder, why, instead};
    ShowStatusText(Phrases().TranslateFmt(format, args));
    // The box waits until no other box is up; an end from outside has no time for it.
    auto tell = [this, format, args] {
        if (!Ending(sessionEnding_))
            Dialogs().MessageDlgFmt(format, args, mtWarning, Btn(mbOK), 0);
    };
    if (auto* app = qobject_cast<TBrindlemarkApplication*>(QCoreApplication::instance()))
        app->RunWhenUnwound(tell);
    else if (!QApplication::activeModalWidget())
        tell();
}

void TMainForm::OfferRecoveryCopies()
{
    for (const std::string& path : FindKeptFiles()) {
        if (Ending(sessionEnding_))
            return;
        std::string bytes, why;
        TKeptText kept;
        TRecoveryCopy copy;
        if (!ReadKeptFile(path, bytes, why)) {
            Dialogs().MessageDlgFmt("A recovery copy of unsaved text cannot be read; it stays where it is. %s", {why},
                                    mtWarning, Btn(mbOK), 0);
        } else if (!IsKeptText(bytes) && ParseRecoveryCopy(bytes, copy)) {
            OfferEarlierCopy(path, copy);
        } else if (!ParseKeptText(bytes, kept, why)) {
            Dialogs().MessageDlgFmt("A recovery copy of unsaved text cannot be read; it stays where it is. %s",
                                    {path + ": " + why}, mtWarning, Btn(mbOK), 0);
        } else {
            OfferKeptText(path, kept);
        }
    }
}

void TMainForm::OfferKeptText(const std::string& path, const TKeptText& kept)
{
    const TKeptHead& head = kept.Head;
    const std::string named = head.FileName.empty() ? head.Caption : head.FileName;
    // Beside its file: the document opens first and is the one in front while the question is up.
    THTMLChildForm* window = nullptr;
    std::error_code ec;
    const bool fileThere = !head.FileName.empty() && std::filesystem::is_regular_file(head.FileName, ec);
    if (fileThere) {
        OpenFile(head.FileName);
        if ((window = TextWindowOf(*MDIArea, head.FileName)))
            MDIArea->setActiveSubWindow(window);
    }
    // The file was changed on disk since the text was kept over it (a pull, an update).
    const bool changed = head.Over.Exists && (!fileThere || ChangedSince(head.Over, head.FileName));
    // A document that holds other changes already (another kept text put back): this one is a document of
    // its own, or, made as edits of the file, cannot be put back there.
    if (window && window->HasState(dsModified)) {
        if (head.FileBase) {
            Dialogs().MessageDlgFmt("The unsaved text of \"%s\" cannot be put back (%s); it stays in \"%s\".",
                                    {named, "the document holds other changes", path}, mtWarning, Btn(mbOK), 0);
            return;
        }
        window = nullptr;
    }
    if (head.FileBase && (changed || !window)) {
        Dialogs().MessageDlgFmt("The unsaved changes of \"%s\" were kept as edits of its file, which was changed or "
                                "removed since: they cannot be put back. They stay in \"%s\".",
                                {named, path}, mtWarning, Btn(mbOK), 0);
        return;
    }
    if (window && !changed && HoldsKeptText(*window, kept)) {
        ::unlink(path.c_str()); // nothing was lost
        return;
    }
    const QPointer<THTMLChildForm> alive(window);
    int answer = mrNo;
    if (window && changed)
        answer = Dialogs().MessageDlgFmt(
            "\"%s\" had changes that were not saved when the program was ended. They were kept in \"%s\", but the "
            "file was changed on disk since.%sPut them back in place of its new text? (\"Show\" puts them back and "
            "shows the differences.)",
            {named, path, "\n\n"}, mtConfirmation,
            Btn(mbYes) | Btn(mbNo) | (CanCompare() ? Btn(mbShow) : 0), 0);
    else if (window)
        answer = Dialogs().MessageDlgFmt(kPutBackQuestion, {named, path, "\n\n"}, mtConfirmation,
                                         Btn(mbYes) | Btn(mbNo), 0);
    else
        answer = Dialogs().MessageDlgFmt(kNewDocumentQuestion, {named, path, "\n\n"}, mtConfirmation,
                                         Btn(mbYes) | Btn(mbNo), 0);
    if (Ending(sessionEnding_))
        return;
    if (answer != mrYes && answer != mrShow) {
        Dialogs().MessageDlgFmt(kStays, {named, path}, mtInformation, Btn(mbOK), 0);
        return;
    }
    // A document closed while the question was up gets the text as a new one, where it holds the bytes.
    window = alive.data();
    if (!window && head.FileBase)
        return;
    if (!window && DataMenus)
        window = DataMenus->NewDocument(head.Profile, nullptr);
    if (!window)
        return;
    std::string why;
    if (!window->PutBackKeptText(kept, why)) {
        Dialogs().MessageDlgFmt("The unsaved text of \"%s\" cannot be put back (%s); it stays in \"%s\".",
                                {named, why, path}, mtWarning, Btn(mbOK), 0);
        return;
    }
    Keeper->Adopt(window, path);
    if (answer == mrShow)
        window->Act_ShowDiffExecute();
}

void TMainForm::OfferEarlierCopy(const std::string& path, const TRecoveryCopy& copy)
{
    // A copy an earlier version kept at its end: the document's own bytes, in the page its file is read in.
    THTMLChildForm* window = nullptr;
    std::error_code ec;
    if (!copy.FileName.empty() && std::filesystem::is_regular_file(copy.FileName, ec)) {
        OpenFile(copy.FileName);
        if ((window = TextWindowOf(*MDIArea, copy.FileName)))
            MDIArea->setActiveSubWindow(window);
    }
    if (window && window->GetDocumentBytes().Bytes() == copy.Text) {
        ::unlink(path.c_str());
        return;
    }
    const QPointer<THTMLChildForm> alive(window);
    const std::string named = copy.FileName.empty() ? copy.Caption : copy.FileName;
    const int answer =
        Dialogs().MessageDlgFmt(window ? kPutBackQuestion : kNewDocumentQuestion, {named, path, "\n\n"},
                                mtConfirmation, Btn(mbYes) | Btn(mbNo), 0);
    if (Ending(sessionEnding_))
        return;
    if (answer != mrYes) {
        Dialogs().MessageDlgFmt(kStays, {named, path}, mtInformation, Btn(mbOK), 0);
        return;
    }
    window = alive.data();
    if (window)
        window->SetDocumentBytes(TPageBytes(copy.Text, window->Editor->Store().CodePage()));
    else if (DataMenus && (window = DataMenus->NewDocument(copy.Profile, nullptr))) {
        // Its bytes are read as a file's are, and taken as they are.
        const TCodePage page = CodePageOfBytes(copy.Text);
        window->Editor->Store().SetCodePage(page);
        window->SetDocumentBytes(TPageBytes(copy.Text, page));
    }
    if (window)
        Keeper->Adopt(window, path);
}

void TMainForm::EndSession()
{
    if (sessionEnding_)
        return;
    sessionEnding_ = true;
    // What is kept is brought up to date (the edits since the last keeping); a desktop kills the program a
    // few seconds on, so this waits only so long.
    Keeper->BringUpToDate(std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeepAtEndMs));
    AutoOptions->ReOpenFiles = SessionFiles();
    const std::string conf = ConfigFolderPath();
    ::RunExitSaves(conf, {{"autoconf.ini", [&] { AutoOptions->Save(conf + "autoconf.ini"); }}}, std::cerr);
}
