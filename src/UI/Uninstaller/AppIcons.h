#pragma once

// The system's icons of the files at applications' paths, each looked up once while the owner lives.
// GUI thread only.

#include <QCache>
#include <QFileIconProvider>
#include <QIcon>
#include <QString>

namespace kelvora {

class AppIcons final {
public:
    QIcon icon(const QString& bundlePath);

private:
    QFileIconProvider m_provider;
    QCache<QString, QIcon> m_cache{2048};
};

} // namespace kelvora
