/*
 * Turns the distance between two moments into a phrase such as "yesterday" or "in 3 weeks", using
 * calendar steps rather than fixed lengths for years, months and days. The earlier moment is moved
 * towards the later one unit by unit, and the largest unit with a nonzero count picks the phrase.
 * Direction is settled first, so the counting deals with ordered moments and the past and future
 * texts stay separate.
 */
#include "Core/RelativeDate.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <limits>

namespace kelvora {
namespace {

enum class Unit { Year, Month, Week, Day, Hour, Minute, Second };

struct Difference {
    Unit unit = Unit::Second;
    qint64 count = 0;
};

// The largest calendar unit of which at least one whole one lies between `from` and `to` (from <= to).
Difference largestWholeUnit(const QDateTime& from, const QDateTime& to)
{
    // The difference of year numbers can be one too many when the anniversary has not come yet, so
    // one step back is enough. From 20 Nov 2023 10:00 to 5 Feb 2024 09:00 it starts at 1 and drops
    // to 0.
    int years = to.date().year() - from.date().year();
    if (from.addYears(years) > to)
        --years;
    QDateTime cursor = from.addYears(years);
    // Same correction for months: in that example 12 + 2 - 11 = 3, but 20 Feb lies past the end,
    // so 2 remain and the cursor moves to 20 Jan 10:00. addMonths() shortens the day where needed,
    // so 31 Jan to 28 Feb 2023 at the same hour is a whole month.
    int months = (to.date().year() - cursor.date().year()) * 12 + to.date().month() - cursor.date().month();
    if (cursor.addMonths(months) > to)
        --months;
    cursor = cursor.addMonths(months);
    // daysTo() ignores the time of day, hence the check below: 20 Jan 10:00 to 5 Feb 09:00 gives
    // 16, corrected to 15. Likewise Monday 23:00 to Tuesday 01:00 is no whole day and reads as 2
    // hours, not "yesterday".
    qint64 days = cursor.date().daysTo(to.date());
    if (cursor.addDays(days) > to)
        --days;
    cursor = cursor.addDays(days);
    const qint64 seconds = cursor.secsTo(to);

    // Must run from largest to smallest, because the first positive count wins and smaller
    // remainders are dropped. In the example Month 2 is returned; 13 days alone would give Week 1.
    const std::array<Difference, 7> units{{
        {Unit::Year, years},
        {Unit::Month, months},
        {Unit::Week, days / 7},
        {Unit::Day, days % 7},
        {Unit::Hour, seconds / 3600},
        {Unit::Minute, seconds % 3600 / 60},
        {Unit::Second, seconds % 60},
    }};
    for (const Difference& difference : units) {
        if (difference.count > 0)
            return difference;
    }
    // Reached when less than a whole second lies between the two, for example 400 ms; the count of
    // 0 tells the caller so.
    return {};
}

// Each text is spelled out at its call, so that the translation tools find it with its context.
int n(const Difference& d)
{
    // translate() takes an int, so a larger count is capped instead of wrapping to a wrong or
    // negative number.
    return static_cast<int>(std::min<qint64>(d.count, std::numeric_limits<int>::max()));
}

QString pastText(const Difference& d)
{
    switch (d.unit) {
    case Unit::Year:
        return d.count == 1
                   ? QCoreApplication::translate("kelvora::RelativeDate", "last year")
                   : QCoreApplication::translate("kelvora::RelativeDate", "%n years ago", nullptr, n(d));
    case Unit::Month:
        return d.count == 1
                   ? QCoreApplication::translate("kelvora::RelativeDate", "last month")
                   : QCoreApplication::translate("kelvora::RelativeDate", "%n months ago", nullptr, n(d));
    case Unit::Week:
        return d.count == 1
                   ? QCoreApplication::translate("kelvora::RelativeDate", "last week")
                   : QCoreApplication::translate("kelvora::RelativeDate", "%n weeks ago", nullptr, n(d));
    case Unit::Day:
        return d.count == 1
                   ? QCoreApplication::translate("kelvora::RelativeDate", "yesterday")
                   : QCoreApplication::translate("kelvora::RelativeDate", "%n days ago", nullptr, n(d));
    case Unit::Hour:
        // Hours, minutes and seconds have no special word for 1; %n is replaced by the count, and
        // a loaded translation can choose its plural form from it.
        return QCoreApplication::translate("kelvora::RelativeDate", "%n hours ago", nullptr, n(d));
    case Unit::Minute:
        return QCoreApplication::translate("kelvora::RelativeDate", "%n minutes ago", nullptr, n(d));
    case Unit::Second:
        return QCoreApplication::translate("kelvora::RelativeDate", "%n seconds ago", nullptr, n(d));
    }
    return {};
}

QString futureText(const Difference& d)
{
    switch (d.unit) {
    case Unit::Year:
        return d.count == 1
                   ? QCoreApplication::translate("kelvora::RelativeDate", "next year")
                   : QCoreApplication::translate("kelvora::RelativeDate", "in %n years", nullptr, n(d));
    case Unit::Month:
        return d.count == 1
                   ? QCoreApplication::translate("kelvora::RelativeDate", "next month")
                   : QCoreApplication::translate("kelvora::RelativeDate", "in %n months", nullptr, n(d));
    case Unit::Week:
        return d.count == 1
                   ? QCoreApplication::translate("kelvora::RelativeDate", "next week")
                   : QCoreApplication::translate("kelvora::RelativeDate", "in %n weeks", nullptr, n(d));
    case Unit::Day:
        return d.count == 1
                   ? QCoreApplication::translate("kelvora::RelativeDate", "tomorrow")
                   : QCoreApplication::translate("kelvora::RelativeDate", "in %n days", nullptr, n(d));
    case Unit::Hour:
        return QCoreApplication::translate("kelvora::RelativeDate", "in %n hours", nullptr, n(d));
    case Unit::Minute:
        return QCoreApplication::translate("kelvora::RelativeDate", "in %n minutes", nullptr, n(d));
    case Unit::Second:
        return QCoreApplication::translate("kelvora::RelativeDate", "in %n seconds", nullptr, n(d));
    }
    return {};
}

} // namespace

QString relativeDateText(const QDateTime& date, const QDateTime& now)
{
    // Counted on the calendar the user reads: the one of `now`.
    const QDateTime when = date.toTimeZone(now.timeZone());
    const bool past = when < now;
    // Swapping the arguments keeps the earlier moment first, as the counting requires. Equal
    // moments take the future branch and end as "now".
    const Difference difference = past ? largestWholeUnit(when, now) : largestWholeUnit(now, when);
    // Has to come before the text functions, which would otherwise word a zero count as 0 seconds.
    if (difference.count == 0)
        return QCoreApplication::translate("kelvora::RelativeDate", "now");
    return past ? pastText(difference) : futureText(difference);
}

} // namespace kelvora
