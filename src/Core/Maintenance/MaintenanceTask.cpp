/*
 * Keeps the texts and the shell command of each maintenance task in one constant table, which the
 * accessors read by using the enumeration value as the row index. Looking a task up by its name
 * goes through the same table.
 */
#include "Core/Maintenance/MaintenanceTask.h"

#include "Core/RawValue.h"

namespace kelvora {

namespace {

struct TaskInfo {
    const char* rawValue;
    const char* title;
    const char* subtitle;
    const char* systemImage;
    // When commands are joined by ';', the shell's exit status is the last one's: for flushDNS,
    // killall's.
    const char* shellCommand;
};

// Indexed by the enumeration, in its declaration order.
constexpr TaskInfo taskInfos[] = {
    {"freeRAM", "Free Up RAM", "Purge inactive memory to relieve pressure", "memorychip", "/usr/sbin/purge"},
    {"flushDNS", "Flush DNS Cache", "Fix stale DNS lookups and network glitches", "network",
     "/usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder"},
    {"reindexSpotlight", "Reindex Spotlight", "Rebuild the search index from scratch",
     "magnifyingglass.circle", "/usr/bin/mdutil -E /"},
};
// Catches a missing or extra row at compile time, but not two swapped rows, which would give a
// task another task's command.
static_assert(std::size(taskInfos) == allMaintenanceTasks.size());

const TaskInfo& info(MaintenanceTask task)
{
    return taskInfos[static_cast<int>(task)];
}

} // namespace

QString rawValue(MaintenanceTask task)
{
    // The table must stay within Latin-1, since each byte becomes one character here and in the
    // accessors below.
    return QString::fromLatin1(info(task).rawValue);
}

std::optional<MaintenanceTask> maintenanceTaskFromRawValue(QAnyStringView raw)
{
    return caseWithRawValue(allMaintenanceTasks, raw);
}

QString title(MaintenanceTask task)
{
    return QString::fromLatin1(info(task).title);
}

QString subtitle(MaintenanceTask task)
{
    return QString::fromLatin1(info(task).subtitle);
}

QString systemImage(MaintenanceTask task)
{
    return QString::fromLatin1(info(task).systemImage);
}

QString shellCommand(MaintenanceTask task)
{
    return QString::fromLatin1(info(task).shellCommand);
}

} // namespace kelvora
