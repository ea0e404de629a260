// The one way the program asks the user something: message boxes, input boxes and plain messages.
// Tests install scripted answers; the widget layer installs the real dialogs.
#pragma once
#include "format_args.h"
#include <cstdint>
#include <string>
#include <vector>

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Buttons are bit positions in a set; results are the modal results of the platform.
enum TMsgDlgBtn { mbYes = 0, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbShow };
using TMsgDlgButtons = uint32_t;
constexpr TMsgDlgButtons Btn(TMsgDlgBtn b) { return TMsgDlgButtons(1) << b; }

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrShow = 11 };

// A button of a question that says what it does: the result of its kind, a caption of its own.
struct TButtonCaption {
    TMsgDlgBtn Button;
    std::string Caption;
};

// The dialog is centred on the screen unless a call places it. Results are TModalResult values; the Help
// button never closes a dialog.
class TDialogService {
public:
    virtual ~TDialogService() = default;
    virtual int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // False when the user cancels; value holds the default on entry and the answer on return.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;

    // x and y, when not negative, are the dialog's left and top edge; a negative one keeps the centred
    // position in that direction. helpFile names the help that the Help button opens ("" the program's).
    virtual int MessageDlgPosHelp(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                                  int x, int y, const std::string& helpFile);
    virtual void ShowMessagePos(const std::string& text, int x, int y);
    // The format filled with the arguments (FormatArgs); a translating service translates the format first.
    virtual int MessageDlgFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                              TMsgDlgButtons buttons, int helpContext);
    virtual int MessageDlgPosHelpFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                                     TMsgDlgButtons buttons, int helpContext, int x, int y);
    // A question whose buttons say what they do ("&Overwrite", "&Reload"): captions replace those of their
    // kinds (a translating service translates them), the results stay the kinds'; Return presses
    // defaultButton. This service asks as MessageDlgFmt does.
    virtual int MessageDlgButtonsFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                                     TMsgDlgButtons buttons, const std::vector<TButtonCaption>& captions,
                                     TMsgDlgBtn defaultButton);
    // A box whose text, caption and buttons stay as the program wrote them (a report for whoever receives
    // it): nothing of it is translated or logged by a translating service.
    virtual int PlainMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
    // A text of a dialog that a layer below the translator builds itself (captions, labels, buttons): a
    // translating service looks it up; this one keeps it.
    virtual std::string Translate(const std::string& text) { return text; }
};

// The installed service; without one, a console service that writes to standard error and
// answers with the first of OK, Yes, Cancel, No that the box offers.
TDialogService& Dialogs();
// Installs a service (not owned); nullptr goes back to the console service. Returns the previous one.
TDialogService* SetDialogService(TDialogService* service);
