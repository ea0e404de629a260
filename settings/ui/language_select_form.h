// The language chooser shown at start when the configured language file is missing.
#pragma once
#include "settings/language_list.h"
#include <QDialog>
#include <string>

class QListWidget;
class QPushButton;
class TPhraseTranslator;

class TLanguageSelectForm : public QDialog {
    Q_OBJECT
public:
    // Lists the "*.lng" files of langDir and preselects the one for the user's language.
    TLanguageSelectForm(TPhraseTranslator& phrases, std::string langDir, uint16_t userLangId = UserDefaultLangID(),
                        QWidget* parent = nullptr);

    void FillLanguageList();
    // The file name of the selected entry, or defaultFile when none is selected.
    std::string GetSelectedFile(const std::string& defaultFile) const;

    QListWidget* ListBoxLanguages;
    QPushButton* BtnOK;

private:
    std::string langDir_;
    uint16_t userLangId_;
};
