/*
 * Checks the English phrase that relativeDateText() gives for a date seen from a fixed moment. The
 * moment is passed in, so the results do not depend on the clock. The table works mostly at the
 * edges where one unit gives way to the next, in both directions.
 */
#include "Core/RelativeDate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

TEST(RelativeDate, NamedPhrasesElseTheLargestWholeUnitInFullWords)
{
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());
    const auto at = [](int y, int m, int d, int h = 12, int min = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), QTimeZone::utc());
    };
    // Units are cut down to whole ones, not rounded. 18 December 12:00:01 is one second short of a
    // day and gives "23 hours ago", while 07:00 is 29 hours back and gives "yesterday". 6 December
    // is 13 days back, still "last week"; 5 December is 14 days back and gives "2 weeks ago". In
    // the last row, 13:00 at two hours ahead of UTC is 11:00 UTC.
    const struct {
        QDateTime date;
        const char* text;
    } cases[] = {
        {now, "now"},
        {now.addMSecs(-400), "now"},
        {now.addSecs(-1), "1 second ago"},
        {now.addSecs(-45), "45 seconds ago"},
        {now.addSecs(5), "in 5 seconds"},
        {now.addSecs(-60), "1 minute ago"},
        {now.addSecs(-59 * 60 - 59), "59 minutes ago"},
        {now.addSecs(120), "in 2 minutes"},
        {now.addSecs(-3600), "1 hour ago"},
        {now.addSecs(-3 * 3600 - 1200), "3 hours ago"},
        {at(2026, 12, 18, 12, 0, 1), "23 hours ago"},
        {at(2026, 12, 18), "yesterday"},
        {at(2026, 12, 18, 7), "yesterday"},
        {at(2026, 12, 17), "2 days ago"},
        {at(2026, 12, 20, 13), "tomorrow"},
        {at(2026, 12, 23), "in 4 days"},
        {at(2026, 12, 12), "last week"},
        {at(2026, 12, 6), "last week"},
        {at(2026, 12, 5), "2 weeks ago"},
        {at(2026, 12, 26), "next week"},
        {at(2027, 1, 9), "in 3 weeks"},
        {at(2026, 11, 19), "last month"},
        {at(2026, 9, 1), "3 months ago"},
        {at(2027, 1, 19), "next month"},
        {at(2025, 12, 19), "last year"},
        {at(2021, 6, 30), "5 years ago"},
        {at(2028, 12, 19, 12, 0, 1), "in 2 years"},
        {at(1970, 1, 1, 0, 0, 1), "56 years ago"},
        // The same moment written in another zone.
        {QDateTime(QDate(2026, 12, 19), QTime(13, 0), QTimeZone(2 * 3600)), "1 hour ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(relativeDateText(c.date, now).toStdString(), c.text);
    }
}

} // namespace
