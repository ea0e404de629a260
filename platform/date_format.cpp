/*
 * Expands a picture string into text in one left-to-right scan that appends to a single output
 * string. FormatDateTime first replaces an invalid date or time, so the scan can use month and
 * weekday as table indexes without checking them. Each step takes a run of one repeated character,
 * and the run's length chooses the form. Letters that stand for a whole locale format start the
 * same scan on that format, with the same date, time and output.
 */
#include "date_format.h"
#include "strutil.h"

const TFormatSettings& DefaultFormatSettings()
{
    // Built on the first call and kept until the program ends, so the reference may be held.
    static const TFormatSettings settings;
    return settings;
}

namespace {

// Needs at <= s.size(), since the unsigned subtraction would wrap otherwise. A tail shorter than
// what is no match.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what)
{
    return s.size() - at >= what.size() && SameTextAscii(s.substr(at, what.size()), what);
}

// Lives for one FormatDateTime call, because fs only refers to the caller's settings.
struct Formatter {
    const QDate date;
    const QTime time;
    const TFormatSettings& fs;
    std::string out;

    // digits is a minimum width: 5 with 2 digits gives "05", while a longer number is never cut.
    void Number(int value, int digits)
    {
        std::string s = std::to_string(value);
        if (int(s.size()) < digits)
            out.append(size_t(digits) - s.size(), '0');
        out += s;
    }

    // A 12-hour clock is used when the first "a" or "h" after an hour picture starts an am/pm marker.
    static bool TwelveHourAfter(std::string_view p, size_t from)
    {
        // Quoted text is skipped, so an "a" or "h" inside a literal decides nothing.
        bool quoted = false;
        char quote = 0;
        for (size_t i = from; i < p.size(); ++i) {
            char c = p[i];
            if (quoted) {
                if (c == quote)
                    quoted = false;
                continue;
            }
            if (c == '\'' || c == '"') {
                quoted = true;
                quote = c;
            } else if (c == 'a' || c == 'A') {
                return StartsWithNoCase(p, i, "am/pm") || StartsWithNoCase(p, i, "a/p") || StartsWithNoCase(p, i, "ampm");
            } else if (c == 'h' || c == 'H') {
                // The next hour picture decides for itself: in "h h am/pm" the first hour is on
                // the 24-hour clock, the second on the 12-hour one.
                return false;
            }
        }
        return false;
    }

    // depth is 0 for the caller's picture and grows by one for each nested format. The limit also
    // ends a format that names itself.
    void Run(std::string_view p, int depth)
    {
        // Locale formats may name each other; two levels are all the platform follows.
        if (depth > 2)
            return;
        char lastToken = 0;
        size_t i = 0;
        while (i < p.size()) {
            // Runs compare the exact character, so "Mm" is two runs of one although both are month
            // letters.
            const char starter = p[i];
            size_t count = 1;
            while (i + count < p.size() && p[i + count] == starter)
                ++count;
            char token = UpCaseChar(starter);
            if (token >= 'A' && token <= 'Z') {
                // Separators and quoted text leave lastToken alone, so the mm of "hh:mm" still
                // follows H and means minutes. It is then remembered as N, which makes the second
                // mm of "hh:mm mm" a month.
                if (token == 'M' && lastToken == 'H')
                    token = 'N';
                lastToken = token;
            }
            switch (token) {
            case 'Y':
                if (count <= 2)
                    Number(date.year() % 100, 2);
                else
                    Number(date.year(), 4);
                i += count;
                break;
            case 'M':
                // The run length is the minimum width: March is "3" for m and "03" for mm.
                if (count <= 2)
                    Number(date.month(), int(count));
                else if (count == 3)
                    out += fs.ShortMonthNames[size_t(date.month() - 1)];
                else
                    out += fs.LongMonthNames[size_t(date.month() - 1)];
                i += count;
                break;
            case 'D':
                // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 moves Sunday to 0, where
                // the name tables start.
                if (count <= 2)
                    Number(date.day(), int(count));
                else if (count == 3)
                    out += fs.ShortDayNames[size_t(date.dayOfWeek() % 7)];
                else if (count == 4)
                    out += fs.LongDayNames[size_t(date.dayOfWeek() % 7)];
                else if (count == 5)
                    Run(fs.ShortDateFormat, depth + 1);
                else
                    Run(fs.LongDateFormat, depth + 1);
                i += count;
                break;
            case 'H': {
                int h = time.hour();
                // The search starts behind this run, or it would stop at its own "h". It sees only
                // the current picture: a marker in the outer picture does not change the hours of
                // a nested "t".
                if (TwelveHourAfter(p, i + count)) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                Number(h, count > 2 ? 2 : int(count));
                i += count;
                break;
            }
            case 'N':
                Number(time.minute(), count > 2 ? 2 : int(count));
                i += count;
                break;
            case 'S':
                Number(time.second(), count > 2 ? 2 : int(count));
                i += count;
                break;
            case 'T':
                Run(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, depth + 1);
                i += count;
                break;
            case 'C':
                Run(fs.ShortDateFormat, depth + 1);
                // Milliseconds count too: 0.001 s after midnight still adds the time, though it
                // reads 00:00:00.
                if (time.hour() != 0 || time.minute() != 0 || time.second() != 0 || time.msec() != 0) {
                    out += ' ';
                    Run(fs.LongTimeFormat, depth + 1);
                }
                i += count;
                break;
            case 'A': {
                const bool pm = time.hour() >= 12;
                // The marker is copied from the picture and so keeps its case: at 15:00 "am/PM"
                // gives "PM". Only "ampm" takes the locale's texts.
                if (StartsWithNoCase(p, i, "am/pm")) {
                    out += p.substr(pm ? i + 3 : i, 2);
                    i += 5;
                } else if (StartsWithNoCase(p, i, "a/p")) {
                    out += p.substr(pm ? i + 2 : i, 1);
                    i += 3;
                } else if (StartsWithNoCase(p, i, "ampm")) {
                    out += pm ? fs.TimePMString : fs.TimeAMString;
                    i += 4;
                } else {
                    out += starter;
                    ++i;
                }
                break;
            }
            case '/':
                out += fs.DateSeparator;
                ++i;
                break;
            case ':':
                out += fs.TimeSeparator;
                ++i;
                break;
            case '\'':
            case '"': {
                // Only the same kind of quote closes the text, so the other kind can stand inside
                // it. Without a closing quote the rest of the picture is copied.
                size_t end = p.find(starter, i + 1);
                if (end == std::string_view::npos)
                    end = p.size();
                out += p.substr(i + 1, end - i - 1);
                i = end < p.size() ? end + 1 : end;
                break;
            }
            default:
                out += starter;
                ++i;
                break;
            }
        }
    }
};

} // namespace

std::string FormatDateTime(std::string_view picture, const QDateTime& value, const TFormatSettings& settings)
{
    // An invalid value reads as the platform's day zero, 1899-12-30 at midnight.
    const QDate date = value.date().isValid() ? value.date() : QDate(1899, 12, 30);
    // Date and time are replaced separately, so a valid date with an invalid time keeps its day
    // and reads as midnight.
    const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
    Formatter f{date, time, settings, {}};
    f.Run(picture, 0);
    return f.out;
}
