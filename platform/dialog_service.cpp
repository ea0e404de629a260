/*
 * Keeps the program-wide choice of dialog service and gives the base class its default behaviour.
 * The richer questions fill in their format, drop what a plain box cannot show and end in the
 * virtual MessageDlg or ShowMessage, so a service that implements just the pure virtual methods
 * answers them all.
 */
#include "dialog_service.h"
#include <cstdio>

namespace {

class TConsoleDialogs final : public TDialogService {
public:
    int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons buttons, int) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        // For Yes, No and Cancel the set is 1 + 2 + 8 = 11: the OK bit (4) is absent, the Yes bit
        // is present, so the result is mrYes.
        if (buttons & Btn(mbOK))
            return mrOk;
        if (buttons & Btn(mbYes))
            return mrYes;
        if (buttons & Btn(mbCancel))
            return mrCancel;
        if (buttons & Btn(mbNo))
            return mrNo;
        // A box with none of the four, such as Retry alone, also gets mrOk.
        return mrOk;
    }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    // Reports a cancelled input and leaves the caller's default untouched.
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

TConsoleDialogs consoleDialogs;
TDialogService* current = nullptr;

} // namespace

int TDialogService::MessageDlgPosHelp(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                      int helpContext, int, int, const std::string&)
{
    return MessageDlg(text, type, buttons, helpContext);
}

void TDialogService::ShowMessagePos(const std::string& text, int, int)
{
    ShowMessage(text);
}

int TDialogService::MessageDlgFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                                  TMsgDlgButtons buttons, int helpContext)
{
    // MessageDlg receives the filled text, so a service that needs the format itself has to
    // override this method.
    return MessageDlg(FormatArgs(format, args), type, buttons, helpContext);
}

int TDialogService::MessageDlgPosHelpFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                                         TMsgDlgButtons buttons, int helpContext, int x, int y)
{
    return MessageDlgPosHelp(FormatArgs(format, args), type, buttons, helpContext, x, y, "");
}

int TDialogService::MessageDlgButtonsFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                                         TMsgDlgButtons buttons, const std::vector<TButtonCaption>&, TMsgDlgBtn)
{
    return MessageDlgFmt(format, args, type, buttons, 0);
}

int TDialogService::PlainMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return MessageDlg(text, type, buttons, 0);
}

TDialogService& Dialogs()
{
    return current ? *current : consoleDialogs;
}

TDialogService* SetDialogService(TDialogService* service)
{
    // The result is null when the console service was active, and passing it back restores that
    // state.
    TDialogService* old = current;
    current = service;
    return old;
}
