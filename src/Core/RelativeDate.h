#pragma once

#include <QDateTime>
#include <QString>

namespace kelvora {

// `date` told relative to `now` in full words, with a named phrase where English has one: "now",
// "yesterday", "tomorrow", "last week", "next month", else a count of the largest whole calendar unit
// ("3 hours ago", "in 2 minutes", "5 years ago"). Units are counted on the calendar in `now`'s time zone:
// whole years, then months, weeks and days, then the time of day left over; fractions of a second count
// as nothing. Thread-safe.
QString relativeDateText(const QDateTime& date, const QDateTime& now);

} // namespace kelvora
