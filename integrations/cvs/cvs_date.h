// The date form of CVS administration files ("Sun Jan  5 08:03:09 2003") written and read.
#pragma once
#include <QDateTime>
#include <string>
#include <string_view>

// The date and time fields of value as they stand (no zone conversion), always 24 characters for
// years 1000-9999; empty for an invalid value.
std::string FormatCVSDate(const QDateTime& value);

// The fields of a 24-character CVS date as a UTC date and time; an invalid QDateTime for any other
// text, for fields that are not numbers and for dates that do not exist. The day name is not checked
// and an unknown month name reads as January.
QDateTime ParseCVSDate(std::string_view text);
