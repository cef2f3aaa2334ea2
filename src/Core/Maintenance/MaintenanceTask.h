#pragma once

// The three one-shot system maintenance tasks and the runner that performs one through the system's
// script runner with administrator approval. Plain values; the catalogue is usable on any thread.

#include "Platform/ChildProcess.h"

#include <QAnyStringView>
#include <QFuture>
#include <QString>

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace kelvora {

// Declaration order is the order of the cards on the maintenance screen.
enum class MaintenanceTask { freeRAM, flushDNS, reindexSpotlight };

inline constexpr std::array<MaintenanceTask, 3> allMaintenanceTasks{
    MaintenanceTask::freeRAM,
    MaintenanceTask::flushDNS,
    MaintenanceTask::reindexSpotlight,
};

// The case name; also the task's identity.
QString rawValue(MaintenanceTask task);
inline QString id(MaintenanceTask task)
{
    return rawValue(task);
}
// The case whose raw value is exactly `raw` (case-sensitive), or none.
std::optional<MaintenanceTask> maintenanceTaskFromRawValue(QAnyStringView raw);

// Localisation keys (the English text).
QString title(MaintenanceTask task);
QString subtitle(MaintenanceTask task);
// Name of the symbol image drawn on the task's card.
QString systemImage(MaintenanceTask task);
// The shell command line run with administrator rights; every tool is named by its absolute path.
QString shellCommand(MaintenanceTask task);

} // namespace kelvora
