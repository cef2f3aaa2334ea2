#include "UI/Uninstaller/AppIcons.h"

#include <QFileInfo>

namespace kelvora {

QIcon AppIcons::icon(const QString& bundlePath)
{
    // The provider touches the disk and the icon theme: too slow to ask at every paint of a row.
    if (const QIcon* cached = m_cache.object(bundlePath))
        return *cached;
    auto* found = new QIcon(m_provider.icon(QFileInfo(bundlePath)));
    const QIcon result = *found;
    m_cache.insert(bundlePath, found);
    return result;
}

} // namespace kelvora
