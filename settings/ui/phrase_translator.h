// The phrase translator: language-file lookups, whole forms translated, and the translated message and
// input dialogs, which serve as the program's dialog service.
#pragma once
#include "settings/phrase_lookup.h"
#include "settings/ui/translatable_props.h"
#include "settings/ui/translated_dialogs.h"
#include <QObject>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

class TPhraseTranslator : public TPhraseLookup, public TDialogService {
public:
    // The Help button of a message box: the help file given to the call ("" the program's) and the context.
    std::function<void(const std::string& helpFile, int helpContext)> OnHelp;
    // The caption of the custom message kind; "" the application's display name.
    std::string ApplicationTitle;

    // Translates the form and, with owned, everything it owns; then closes the dictionary. False when an
    // error ended the translation.
    bool TranslateForm(QWidget* form, bool owned = true);
    void TranslateComponent(QObject* component, bool owned);

    // The message box with its caption and buttons translated (the text as given); closes the dictionary.
    std::unique_ptr<TMessageForm> CreateMessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
    // The same box with the English caption and buttons, nothing looked up or logged.
    std::unique_ptr<TMessageForm> CreatePlainMessageDialog(const std::string& text, TMsgDlgType type,
                                                           TMsgDlgButtons buttons);

    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override;
    int MessageDlgPosHelp(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x,
                          int y, const std::string& helpFile) override;
    int MessageDlgFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type, TMsgDlgButtons buttons,
                      int helpContext) override;
    int MessageDlgPosHelpFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                             TMsgDlgButtons buttons, int helpContext, int x, int y) override;
    void ShowMessage(const std::string& text) override;
    std::string Translate(const std::string& text) override { return TPhraseLookup::Translate(text); }
    void ShowMessagePos(const std::string& text, int x, int y) override;
    // At most 255 characters; true and the edited value with OK, false and the value unchanged otherwise.
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    int PlainMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    int MessageDlgButtonsFmt(const std::string& format, const TFormatArgs& args, TMsgDlgType type,
                             TMsgDlgButtons buttons, const std::vector<TButtonCaption>& captions,
                             TMsgDlgBtn defaultButton) override;

private:
    bool IsTranslatableProp(const std::string& owner, const std::string& name) const;
    void TranslateProps(std::vector<TTranslatableProp>& props, const std::string& owner);
    void TranslateCollection(TTranslatableProp& collection);
    void TranslateText(TTranslatableProp& prop, const std::string& context);
    int ShowMessageForm(const std::string& shown, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x,
                        int y, const std::string& helpFile);

    QString CustomCaption() const;

    std::array<int, 12> buttonWidths_{};
    std::array<int, 12> plainButtonWidths_{};
};

// The translator whose forms and dialogs the program's windows use (the main window installs its own, which
// also becomes Translator()); without one, a translator without a dictionary.
TPhraseTranslator& Phrases();
TPhraseTranslator* SetPhrases(TPhraseTranslator* phrases);
