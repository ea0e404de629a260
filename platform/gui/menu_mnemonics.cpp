/*
 * Reads, writes and hands out the "&" that marks a menu item's mnemonic. GiveFreeMnemonics
 * collects the letters already taken through MnemonicOf, then lets the remaining items choose
 * among the positions that Places ranks, and writes the "&" into their texts. Letters given at one
 * opening count as taken at the next, so they stay while the texts do.
 */
#include "menu_mnemonics.h"
#include <QAction>
#include <QMenu>
#include <QSet>
#include <QWidgetAction>
#include <cstdint>
#include <vector>

QChar MnemonicOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] != QLatin1Char('&'))
                return caption[i + 1].toLower();
            // Steps over the second "&" of a pair: "R&&D &x" gives "x", where the pair would
            // otherwise be read as a mnemonic "D".
            ++i;
        }
    return {};
}

QString NumberedCaption(size_t n, const QString& caption)
{
    static const QString keys = QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString shown = caption;
    // Doubled before the prefix goes on, whose own "&" must stay single: entry 0 with "a&b"
    // becomes "&1 a&&b".
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (n >= size_t(keys.size()))
        return shown;
    return QLatin1Char('&') + keys[qsizetype(n)] + QLatin1Char(' ') + shown;
}

namespace {

// The places a mnemonic can take in a caption, best first: a word's first letter or a capital inside a word
// ("TagList"), then any other letter or digit.
std::vector<qsizetype> Places(const QString& caption)
{
    std::vector<qsizetype> first, rest;
    bool wordStart = true;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c == QLatin1Char('&')) {
            ++i; // "&&" is a shown "&"
            wordStart = false;
            continue;
        }
        const bool start = wordStart || c.isUpper();
        wordStart = !c.isLetterOrNumber();
        if (c.isLetterOrNumber())
            (start ? first : rest).push_back(i);
    }
    // "TagList" gives 0, 3 (T, L), then 1, 2, 4, 5, 6.
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

} // namespace

void GiveFreeMnemonics(QMenu& menu)
{
    QSet<QChar> used;
    std::vector<QAction*> open;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || qobject_cast<QWidgetAction*>(a))
            continue;
        const QChar m = MnemonicOf(a->text());
        if (m.isNull())
            open.push_back(a);
        else
            used.insert(m);
    }
    // The item with the fewest free letters chooses first, so that a short caption is not left without.
    while (!open.empty()) {
        size_t pick = 0, fewest = SIZE_MAX;
        std::vector<qsizetype> pickPlaces;
        for (size_t k = 0; k < open.size(); ++k) {
            std::vector<qsizetype> free;
            const QString caption = open[k]->text();
            // A letter counts once per caption, at its best place, so "Anna" has two free letters,
            // not four.
            QSet<QChar> seen;
            for (qsizetype at : Places(caption)) {
                const QChar c = caption[at].toLower();
                if (!used.contains(c) && !seen.contains(c)) {
                    seen.insert(c);
                    free.push_back(at);
                }
            }
            // Counted anew each round, since every choice takes a letter from the others; on a tie
            // the earlier item wins.
            if (free.size() < fewest) {
                fewest = free.size();
                pick = k;
                pickPlaces = free;
            }
        }
        QAction* a = open[pick];
        open.erase(open.begin() + ptrdiff_t(pick));
        // An item without a free letter has count 0, so it is picked at once and leaves the list
        // with its text unchanged.
        if (pickPlaces.empty())
            continue;
        QString caption = a->text();
        used.insert(caption[pickPlaces.front()].toLower());
        caption.insert(pickPlaces.front(), QLatin1Char('&'));
        a->setText(caption);
    }
}

void KeepFreeMnemonics(QMenu& menu)
{
    // With the menu as context the connection ends when the menu does, so the captured reference
    // is not used after it.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] { GiveFreeMnemonics(menu); });
}
