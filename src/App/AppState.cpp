#include "App/AppState.h"

namespace kelvora {

AppState::AppState(QObject* parent) : QObject(parent) {}

void AppState::setSelectedModule(std::optional<CleanerModule> module)
{
    if (m_selectedModule == module)
        return;
    m_selectedModule = module;
    Q_EMIT selectedModuleChanged(module);
}

void AppState::setPendingScan(std::optional<CleanerModule> module)
{
    if (m_pendingScan == module)
        return;
    m_pendingScan = module;
    Q_EMIT pendingScanChanged(module);
}

void AppState::requestScan(CleanerModule module)
{
    setSelectedModule(module);
    // Every request is announced, even a repeat of the one pending: the shown screen must hear it.
    m_pendingScan = module;
    Q_EMIT pendingScanChanged(module);
}

bool AppState::consumeScanRequest(CleanerModule module)
{
    if (m_pendingScan != module)
        return false;
    setPendingScan(std::nullopt);
    return true;
}

} // namespace kelvora
