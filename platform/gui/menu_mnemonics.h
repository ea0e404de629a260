// Mnemonics for menus whose items come from data: names, files and titles the program does not know.
#pragma once
#include <QChar>
#include <QString>
#include <cstddef>

class QMenu;

// The character after a single "&", lower-cased; a null character when the caption has none.
QChar MnemonicOf(const QString& caption);
// "&1 ", "&2 ", ... "&0 ", "&A " ... "&Z " before the n-th entry (from 0) of a list, nothing after the 36th,
// and the caption with every "&" doubled: file names and addresses, which have no letter to spare.
QString NumberedCaption(size_t n, const QString& caption);
// Every item of the menu without a mnemonic takes a letter or digit of its caption that no other item of the
// menu uses: a word's first letter or a capital before the others, the item with the fewest free letters
// first. An item with none left keeps none.
void GiveFreeMnemonics(QMenu& menu);
// From now on the menu does so each time it opens, after the handlers connected before that fill it.
void KeepFreeMnemonics(QMenu& menu);
