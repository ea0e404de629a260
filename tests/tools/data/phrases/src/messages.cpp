// Call shapes the phrase check must tell apart.
#include "messages.h"

void Messages(const std::string& name, std::string& value)
{
    Dialogs().MessageDlg("Plain message", mtWarning, Btn(mbOK), 0);
    Dialogs().MessageDlgFmt("File \"%s\" not Found!", {name}, mtError, Btn(mbOK), 0);
    Translator().Translate("Joined "
                           "text");
    Phrases().InputQuery("Caption", QStringLiteral("Prompt"), value);
    Dialogs().MessageDlg(Format("Built %s", name.c_str()), mtWarning, Btn(mbOK), 0);
    Dialogs().ShowMessage("Not " + name);
    // Dialogs().ShowMessage("In a comment");
    /* Dialogs().ShowMessage("In a block comment"); */
    const char* table[] = {Phrase("From a table"), Phrase("plain message")};
    Dialogs().ShowMessage("a=b");
    setText("Not a form text");
}
