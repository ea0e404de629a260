/*
 * Turns the exceptions and false results of loading and saving a list into one message box and a
 * bool, so the editors need no error handling of their own.
 */
#include "list_files.h"
#include "platform/dialog_service.h"
#include "platform/exceptions.h"

bool LoadListReporting(TXMLCollection& list, const std::string& path)
{
    try {
        list.LoadFromFile(path);
        return true;
    } catch (const Exception& e) {
        // Drops whatever was read before the error.
        list.Clear();
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
        return false;
    }
}

bool SaveListReporting(const TXMLCollection& list, const std::string& path)
{
    try {
        if (list.SaveToFile(path))
            return true;
        Dialogs().MessageDlgFmt("Cannot save \"%s\".", {path}, mtError, Btn(mbOK), 0);
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.what(), mtError, Btn(mbOK), 0);
    }
    return false;
}
