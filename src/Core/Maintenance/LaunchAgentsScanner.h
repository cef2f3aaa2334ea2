#pragma once

#include "Core/Maintenance/LaunchAgent.h"

#include <QList>
#include <QString>

namespace kelvora {

// Lists the launch agents and daemons of the user's Library/LaunchAgents (under Paths::home()) and of the
// two system folders: one record per ".plist" entry, sorted by label with the current locale's
// case-insensitive comparison (equal labels keep folder order, then listing order). Never fails; makes
// no cancellation check. Blocking; any thread.
class LaunchAgentsScanner {
public:
    // Not explicit, so that "= {}" and "{}" stand for the system folders.
    LaunchAgentsScanner();
    explicit LaunchAgentsScanner(QString systemAgents,
                                 QString systemDaemons = QStringLiteral("/Library/LaunchDaemons"));

    QList<LaunchAgent> scan() const;

private:
    QString m_systemAgents;
    QString m_systemDaemons;
};

} // namespace kelvora
