/*
 * Converts between QDateTime and the fixed 24-character form "Sat Feb  3 04:05:06 2024", where
 * parsing picks fields by column and hands back UTC. Formatting writes the clock fields as they
 * stand without converting the zone, so only a UTC value comes back as the same instant.
 */
#include "cvs_date.h"
#include "platform/strutil.h"
#include <array>

namespace {

constexpr std::array<const char*, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The 1-based character range [from, to] of text, trimmed and read as an integer.
bool ReadField(std::string_view text, size_t from, size_t to, int32_t& value)
{
    // Trimming admits the space-padded day: 9 to 10 becomes substr(8, 2), and " 3" reads as 3.
    return TryStrToInt(Trim(text.substr(from - 1, to - from + 1)), value);
}

} // namespace

std::string FormatCVSDate(const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    if (!date.isValid() || !time.isValid())
        return {};
    // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 puts Sunday at index 0.
    return Format("%s %s %2d %02d:%02d:%02d %04d", kDayNames[size_t(date.dayOfWeek() % 7)],
                  kMonthNames[size_t(date.month() - 1)], date.day(), time.hour(), time.minute(), time.second(),
                  date.year());
}

QDateTime ParseCVSDate(std::string_view text)
{
    // The exact length keeps every fixed column below within the text.
    if (text.size() != 24)
        return {};
    const std::string month = LowerCaseAscii(text.substr(4, 3));
    int32_t monthNumber = 1;
    for (size_t i = 0; i < kMonthNames.size(); ++i) {
        if (month == LowerCaseAscii(kMonthNames[i]))
            monthNumber = int32_t(i + 1);
    }
    int32_t day, hour, minute, second, year;
    if (!ReadField(text, 9, 10, day) || !ReadField(text, 12, 13, hour) || !ReadField(text, 15, 16, minute) ||
        !ReadField(text, 18, 19, second) || !ReadField(text, 21, 24, year))
        return {};
    const QDate date(year, monthNumber, day);
    const QTime time(hour, minute, second);
    // A signed field such as "-001" reads as a negative year, which QDate itself accepts.
    if (year < 1 || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}
