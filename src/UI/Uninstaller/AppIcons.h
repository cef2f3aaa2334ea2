#pragma once

// The system's icons of the files at applications' paths, each looked up and drawn once per size while the
// owner lives. GUI thread only.

#include <QCache>
#include <QFileIconProvider>
#include <QPixmap>
#include <QString>

namespace kelvora {

class AppIcons final {
public:
    // The icon of the bundle at `bundlePath`, `extent` logical pixels square.
    QPixmap pixmap(const QString& bundlePath, int extent, qreal devicePixelRatio);

private:
    QFileIconProvider m_provider;
    QCache<QString, QPixmap> m_cache{4096};
};

} // namespace kelvora
