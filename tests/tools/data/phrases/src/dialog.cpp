/*
 * A form whose TranslateForm call makes its literal texts count as phrases.
 */
#include "dialog.h"

TDialog::TDialog()
{
    setWindowTitle("Dialog");
    label->setText("Name:");
    edit->setText("R");
    tree->setHeaderLabels({"Column", "Other"});
    tabs->addTab(page, "Page");
    Phrases().TranslateForm(this);
}
