#pragma once

// The application-wide navigation state: the module the main window shows and a scan requested for a
// module that its screen has not yet taken up. One instance, created at start, GUI thread only. Not stored.

#include "Core/Modules.h"

#include <QObject>

#include <optional>

namespace kelvora {

class AppState final : public QObject {
    Q_OBJECT

public:
    explicit AppState(QObject* parent = nullptr);

    // None means the dashboard.
    std::optional<CleanerModule> selectedModule() const { return m_selectedModule; }
    void setSelectedModule(std::optional<CleanerModule> module);

    std::optional<CleanerModule> pendingScan() const { return m_pendingScan; }
    void setPendingScan(std::optional<CleanerModule> module);

    // Sets selectedModule, then pendingScan, to `module`; both signals fire in that order (pendingScanChanged
    // fires even when the same module was already pending, so a screen already shown reacts).
    void requestScan(CleanerModule module);

    // Takes up a request for `module`: true and pendingScan cleared when it was pending; otherwise false
    // and pendingScan left as it is.
    bool consumeScanRequest(CleanerModule module);

Q_SIGNALS:
    void selectedModuleChanged(std::optional<kelvora::CleanerModule> module);
    void pendingScanChanged(std::optional<kelvora::CleanerModule> module);

private:
    std::optional<CleanerModule> m_selectedModule;
    std::optional<CleanerModule> m_pendingScan;
};

} // namespace kelvora
