#include "UI/Uninstaller/AppIcons.h"

#include <QFileInfo>
#include <QIcon>

namespace kelvora {

QPixmap AppIcons::pixmap(const QString& bundlePath, int extent, qreal devicePixelRatio)
{
    // The provider touches the disk and the icon theme, and scaling an icon is not free either: neither
    // belongs in every paint of a row.
    const QString key = QStringLiteral("%1@%2x%3").arg(bundlePath).arg(extent).arg(devicePixelRatio);
    if (const QPixmap* cached = m_cache.object(key))
        return *cached;
    auto* drawn =
        new QPixmap(m_provider.icon(QFileInfo(bundlePath)).pixmap(QSize(extent, extent), devicePixelRatio));
    const QPixmap result = *drawn;
    m_cache.insert(key, drawn);
    return result;
}

} // namespace kelvora
