#include "file_filter.h"
#include "platform/codepage.h"

QStringList FilterToNameFilters(const std::string& filter)
{
    const QStringList parts = BytesToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + masks + QLatin1Char(')');
    }
    return filters;
}
