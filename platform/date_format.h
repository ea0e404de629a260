// Date and time written with the picture letters of the platform's date formatting (yyyy-mm-dd, hh:nn:ss, ...).
#pragma once
#include <QDateTime>
#include <array>
#include <string>
#include <string_view>

// The locale texts a picture can ask for. The defaults are English names with ISO-style short forms.
struct TFormatSettings {
    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongDateFormat = "dddd, d mmmm yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string DateSeparator = "/";
    std::string TimeSeparator = ":";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March", "April", "May", "June",
                                               "July", "August", "September", "October", "November", "December"};
    // Sunday first.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

const TFormatSettings& DefaultFormatSettings();

// Picture letters, in either case: d dd ddd dddd ddddd (short date) dddddd (long date); m mm mmm mmmm
// (m and mm after h or hh are minutes); yy yyyy; h hh; n nn; s ss; t (short time) tt (long time);
// c (short date, and the long time unless it is midnight); am/pm, a/p, ampm (12-hour clock);
// "/" and ":" give the separators; text in single or double quotes is copied; anything else is copied.
std::string FormatDateTime(std::string_view picture, const QDateTime& value,
                           const TFormatSettings& settings = DefaultFormatSettings());
