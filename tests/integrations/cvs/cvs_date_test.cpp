/*
 * Checks the conversion between QDateTime and the 24-character date text in both directions.
 * FormatCVSDate is held against literal strings, ParseCVSDate against a table of accepted and
 * refused texts, and the last test feeds the output of one into the other.
 */
#include "integrations/cvs/cvs_date.h"
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QDateTime Utc(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

} // namespace

TEST(CVSDate, FormatPadsTheDayWithABlank)
{
    EXPECT_EQ(FormatCVSDate(Utc(2003, 1, 5, 8, 3, 9)), "Sun Jan  5 08:03:09 2003");
    EXPECT_EQ(FormatCVSDate(Utc(2026, 12, 15, 23, 59, 59)), "Tue Dec 15 23:59:59 2026");
    // The year 999 needs padding to four places: 20 characters up to the year plus 4 make the 24
    // that the parser insists on.
    EXPECT_EQ(FormatCVSDate(Utc(999, 3, 1, 0, 0, 0)).size(), 24u);
    EXPECT_EQ(FormatCVSDate(QDateTime()), "");
}

TEST(CVSDate, FormatWritesTheFieldsWithoutConversion)
{
    // Berlin is two hours ahead of UTC in July, so a conversion would print 12:00:00. A caller
    // that wants UTC text has to pass a UTC value.
    const QDateTime berlin(QDate(2023, 7, 1), QTime(14, 0, 0), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(FormatCVSDate(berlin), "Sat Jul  1 14:00:00 2023");
}

TEST(CVSDate, Parse)
{
    struct {
        const char* text;
        QDateTime value;
    } cases[] = {
        {"Sun Jan  5 08:03:09 2003", Utc(2003, 1, 5, 8, 3, 9)},
        {"Sun Jan 05 08:03:09 2003", Utc(2003, 1, 5, 8, 3, 9)},
        {"xxx DEC 15 12:55:01 2026", Utc(2026, 12, 15, 12, 55, 1)}, // day name unchecked, month in any case
        {"Sun Foo  5 08:03:09 2003", Utc(2003, 1, 5, 8, 3, 9)},     // unknown month: January
        {"Tue Feb 29 00:00:00 2000", Utc(2000, 2, 29, 0, 0, 0)},
        {"Sun Jan  5 08:03:09 200", {}},                            // 23 characters
        {"Sun Jan  5 08:03:09 20033", {}},                          // 25 characters
        {"Sun Feb 30 08:03:09 2003", {}},                           // 30 February
        {"Sat Feb 29 00:00:00 2003", {}},
        {"Sun Jan  5 24:03:09 2003", {}},
        {"Sun Jan  5 08:60:09 2003", {}},
        {"Sun Jan  x 08:03:09 2003", {}},
        {"Sun Jan  5 08:03:09 0000", {}},
        {"Result of merge         ", {}},
        {"dummy timestamp", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const QDateTime got = ParseCVSDate(c.text);
        EXPECT_EQ(got.isValid(), c.value.isValid()) << c.text;
        if (c.value.isValid()) {
            EXPECT_EQ(got, c.value) << c.text;
            // Equality of QDateTime compares instants, so a result in another time spec could pass
            // the line above.
            EXPECT_EQ(got.timeSpec(), Qt::UTC) << c.text;
        }
    }
}

TEST(CVSDate, RoundTrip)
{
    // The step is 90 days plus 1777 seconds, so date and time of day both move. The range passes
    // 2147483647, the end of signed 32-bit time.
    for (qint64 t = 0; t < 4'000'000'000; t += 7'777'777) {
        const QDateTime value = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
        EXPECT_EQ(ParseCVSDate(FormatCVSDate(value)), value) << FormatCVSDate(value);
    }
}
