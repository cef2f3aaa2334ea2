/*
 * Holds the working parts behind the shared scan model: building and hashing findings, the table
 * of folder names that walks stay out of, the progress throttle and the text form of byte counts.
 * The throttle carries state from call to call, while the name table is built once and then only
 * read. Byte counts are scaled in steps of 1000 until the rounded value fits its unit.
 */
#include "Core/Scanning/ScanModel.h"

#include <QHashFunctions>

#include <array>
#include <cmath>

namespace kelvora {
namespace {

// The last component as a file URL names it: a folder's path may end in "/", which names the folder itself.
QString lastPathComponent(const QString& path)
{
    // "/a/b//" is cut to "/a/b" and gives "b". The `end > 1` bound keeps one character, so "/" is
    // still there for the root check below.
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == QLatin1Char('/'))
        --end;
    if (end == 1 && path[0] == QLatin1Char('/'))
        return QStringLiteral("/");
    return path.left(end).section(QLatin1Char('/'), -1);
}

} // namespace

ScanItem::ScanItem(QString url_, std::optional<QString> displayName_, QString category_, qint64 size,
                   bool selectable)
    : id(QUuid::createUuid()), url(std::move(url_)), category(std::move(category_)), sizeInBytes(size),
      selectableByDefault(selectable)
{
    // Reads the member `url`, because the parameter `url_` has already been moved from.
    displayName = displayName_ ? *displayName_ : lastPathComponent(url);
}

size_t qHash(const ScanItem& item, size_t seed) noexcept
{
    return qHashMulti(seed, item.id, item.url, item.displayName, item.category, item.sizeInBytes,
                      item.selectableByDefault);
}

namespace ScanExclusions {
const QSet<QString>& dependencyDirNames()
{
    static const QSet<QString> names{
        QStringLiteral("node_modules"), QStringLiteral("Pods"),         QStringLiteral("Carthage"),
        QStringLiteral("vendor"),       QStringLiteral("venv"),         QStringLiteral(".venv"),
        QStringLiteral(".git"),         QStringLiteral(".build"),       QStringLiteral("DerivedData"),
        QStringLiteral("target"),       QStringLiteral(".gradle"),      QStringLiteral("bower_components"),
        QStringLiteral("__pycache__"),  QStringLiteral(".terraform"),   QStringLiteral(".m2"),
    };
    return names;
}

bool shouldSkip(QStringView directoryName)
{
    return dependencyDirNames().contains(directoryName.toString());
}
} // namespace ScanExclusions

ProgressThrottle::ProgressThrottle(double intervalSeconds, Clock now)
    : m_now(std::move(now)), m_interval(intervalSeconds)
{
}

bool ProgressThrottle::shouldEmit()
{
    const auto now = m_now();
    if (m_last && now - *m_last < m_interval)
        return false;
    // Only an update let through moves the mark; a refused one doesn't extend the wait. With an
    // interval of 0.1 s, calls at 0, 0.06 and 0.12 s pass, fail and pass.
    m_last = now;
    return true;
}

QString formattedBytes(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    // Work on the magnitude as unsigned so that the most negative value has one too.
    const quint64 magnitude = bytes < 0 ? 0 - static_cast<quint64>(bytes) : static_cast<quint64>(bytes);
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    if (magnitude < 1000)
        return sign + (magnitude == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(magnitude));

    static constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr std::array<int, 6> decimals{0, 1, 2, 2, 2, 2};
    double value = static_cast<double>(magnitude) / 1000.0;
    size_t unit = 0;
    for (;;) {
        const double scale = std::pow(10.0, decimals[unit]);
        const double rounded = std::round(value * scale) / scale;
        // A value that rounds up to 1000 of one unit is shown as 1 of the next ("999999" is "1 MB").
        if (rounded < 1000.0 || unit + 1 == units.size()) {
            QString number = QString::number(rounded, 'f', decimals[unit]);
            // Zeros are trimmed only behind a decimal point: "1.50" becomes "1.5" and "2.00"
            // becomes "2", but "500" must keep its zeros.
            if (number.contains(QLatin1Char('.'))) {
                while (number.endsWith(QLatin1Char('0')))
                    number.chop(1);
                if (number.endsWith(QLatin1Char('.')))
                    number.chop(1);
            }
            return sign + number + QLatin1Char(' ') + QLatin1String(units[unit]);
        }
        // Divides the unrounded value, so rounding errors don't add up: 1234567 bytes are 1234.567
        // KB, which rounds to 1235 and moves on as 1.234567, shown as "1.2 MB".
        value /= 1000.0;
        ++unit;
    }
}

} // namespace kelvora
