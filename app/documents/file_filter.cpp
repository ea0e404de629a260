/*
 * Turns a stored filter string into the name filters a Qt file dialog takes, reading its fields
 * two by two.
 */
#include "file_filter.h"
#include "platform/codepage.h"

QStringList FilterToNameFilters(const std::string& filter)
{
    const QStringList parts = BytesToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // A last caption without masks is dropped: three fields give one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" would hide the names without a dot, which are common here.
        for (QString& mask : masks)
            if (mask == QLatin1String("*.*"))
                mask = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}
