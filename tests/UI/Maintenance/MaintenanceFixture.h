#pragma once

#include "fixtures/FakeTools.h"
#include "support/TempHome.h"
#include "UI/Maintenance/MaintenanceViewModel.h"

#include <chrono>
#include <memory>
#include <optional>

namespace kelvora::test {

// A home with an empty Library/LaunchAgents, two empty stand-ins for the system folders, and fake osascript
// and launchctl tools that succeed at once. Waits for the background work of the test before it ends.
class MaintenanceFixture : public TempHome {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<MaintenanceViewModel>
    makeViewModel(std::chrono::milliseconds launchctlTimeLimit = std::chrono::seconds(30)) const;

    // Writes an XML property list with this label (and "Program" when given) into `folder`.
    QString addAgent(const QString& folder, const QString& fileName, const QString& label,
                     const std::optional<QString>& program = std::nullopt) const;
    int launchctlRuns() const;
    // A file of this name lies in the Trash (a link counts as itself).
    static bool inTrash(const QString& fileName);

    FakeTools m_tools;
    QString m_userFolder;
    QString m_systemAgents;
    QString m_systemDaemons;
    QString m_runner;
    QString m_launchctl;
};

} // namespace kelvora::test
