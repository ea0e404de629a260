// This literal stands under tests, so the phrase check must not list it.
void Skipped() { Dialogs().ShowMessage("In a test"); }
