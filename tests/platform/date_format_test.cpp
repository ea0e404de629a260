/*
 * Checks date and time pictures against fixed moments, mainly an afternoon and one just after
 * midnight, which together tell padding, the two clocks and month from minute apart. The table
 * runs with the default settings, and later tests pass their own where separators, names or nested
 * formats matter.
 */
#include "platform/date_format.h"
#include <gtest/gtest.h>

namespace {

struct PictureCase {
    const char* picture;
    const char* afternoon; // 2024-03-05 (a Tuesday) 14:07:09
    const char* morning;   // 2009-11-08 (a Sunday) 00:05:03
};

// An am/pm marker also changes the hour that stands before it: 14:07 gives 2:07 and 00:05 gives
// 12:05.
const PictureCase kCases[] = {
    {"yyyy-mm-dd", "2024-03-05", "2009-11-08"},
    {"yy/m/d", "24/3/5", "09/11/8"},
    {"y", "24", "09"},
    {"mmm mmmm", "Mar March", "Nov November"},
    {"ddd dddd", "Tue Tuesday", "Sun Sunday"},
    {"ddddd", "2024-03-05", "2009-11-08"},
    {"dddddd", "Tuesday, 5 March 2024", "Sunday, 8 November 2009"},
    {"hh:mm:ss", "14:07:09", "00:05:03"},        // mm right after hh means minutes
    {"h:m", "14:7", "0:5"},
    {"hh 'h' mm", "14 h 07", "00 h 05"},        // letters in between do not count, quotes do not either
    {"mm hh", "03 14", "11 00"},                 // before the hour it is the month again
    {"n nn s ss", "7 07 9 09", "5 05 3 03"},
    {"t|tt", "14:07|14:07:09", "00:05|00:05:03"},
    {"c", "2024-03-05 14:07:09", "2009-11-08 00:05:03"},
    {"h:nn am/pm", "2:07 pm", "12:05 am"},
    {"h:nn AM/PM", "2:07 PM", "12:05 AM"},
    {"hh a/p", "02 p", "12 a"},
    {"h ampm", "2 PM", "12 AM"},
    {"h", "14", "0"},                            // no marker, 24-hour clock
    {"\"yyyy\" 'dd' yyyy", "yyyy dd 2024", "yyyy dd 2009"},
    {"YYYY-MM-DD HH:NN", "2024-03-05 14:07", "2009-11-08 00:05"},
    {"[d.m.yyyy]", "[5.3.2024]", "[8.11.2009]"},
    {"'unterminated", "unterminated", "unterminated"},
};

} // namespace

TEST(DateFormat, PicturesOfThePlatform)
{
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QDateTime morning(QDate(2009, 11, 8), QTime(0, 5, 3));
    for (const PictureCase& c : kCases) {
        EXPECT_EQ(FormatDateTime(c.picture, afternoon), c.afternoon) << c.picture;
        EXPECT_EQ(FormatDateTime(c.picture, morning), c.morning) << c.picture;
    }
}

TEST(DateFormat, SeparatorsAndNamesComeFromTheSettings)
{
    TFormatSettings fs;
    fs.DateSeparator = ".";
    fs.TimeSeparator = "-";
    fs.ShortDateFormat = "dd/mm/yyyy";
    // The names count from 0, so index 2 is March.
    fs.LongMonthNames[2] = "Maerz";
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", t, fs), "05.03.2024 14-07");
    // ddddd is filled from ShortDateFormat, whose slashes become the DateSeparator as well.
    EXPECT_EQ(FormatDateTime("ddddd mmmm", t, fs), "05.03.2024 Maerz");
}

TEST(DateFormat, MidnightLeavesTheTimeOutOfC)
{
    EXPECT_EQ(FormatDateTime("c", QDateTime(QDate(2024, 1, 2), QTime(0, 0))), "2024-01-02");
}

TEST(DateFormat, SelfNamingLocaleFormatsStop)
{
    TFormatSettings fs;
    fs.ShortDateFormat = "ddddd!";
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The short format names itself. It is expanded twice, each time adding one exclamation mark,
    // and the ddddd inside the second one gives nothing, which ends the recursion.
    EXPECT_EQ(FormatDateTime("ddddd", t, fs), "!!");
}
