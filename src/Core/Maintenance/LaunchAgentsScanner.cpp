/*
 * Gathers launch agent records from three folders in a fixed order and sorts them by label. Each
 * property list passes from the folder listing through a tolerant parse, so a malformed file still
 * yields a record. The scan keeps no results between calls.
 */
#include "Core/Maintenance/LaunchAgentsScanner.h"

#include "Platform/FileSystem.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QCollator>
#include <QLocale>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace kelvora {
namespace {

const QLatin1String kPlistExtension(".plist");

std::optional<QString> programOf(const QVariantMap& info)
{
    const QVariant program = info.value(QStringLiteral("Program"));
    // A Program of another type is treated as absent and the arguments are tried instead; an empty
    // string still counts as a program.
    if (program.typeId() == QMetaType::QString)
        return program.toString();
    const QVariant arguments = info.value(QStringLiteral("ProgramArguments"));
    if (arguments.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = arguments.toList();
    if (list.isEmpty())
        return std::nullopt;
    // One element that is not a string rejects the whole list: ("/bin/sh", 5) gives no program,
    // although its first element is usable.
    for (const QVariant& argument : list)
        if (argument.typeId() != QMetaType::QString)
            return std::nullopt;
    return list.first().toString();
}

// Never fails and never drops a file: whatever cannot be read leaves the file-name label and no program.
LaunchAgent parse(const QString& url, const QString& fileName, LaunchAgent::Domain domain)
{
    // Fallback label: "com.foo.plist" becomes "com.foo" and stays so unless the file holds a Label
    // string. The chop relies on the caller having checked the suffix.
    QString label = fileName.chopped(kPlistExtension.size());
    std::optional<QString> program;
    if (const auto root = PropertyList::readFile(url); root && root->typeId() == QMetaType::QVariantMap) {
        const QVariantMap info = root->toMap();
        if (const QVariant value = info.value(QStringLiteral("Label")); value.typeId() == QMetaType::QString)
            label = value.toString();
        program = programOf(info);
    }
    return LaunchAgent(url, label, program, domain);
}

} // namespace

// Delegates with one argument, so the daemons folder comes from the other constructor's default.
LaunchAgentsScanner::LaunchAgentsScanner() : LaunchAgentsScanner(QStringLiteral("/Library/LaunchAgents")) {}

LaunchAgentsScanner::LaunchAgentsScanner(QString systemAgents, QString systemDaemons)
    : m_systemAgents(std::move(systemAgents)), m_systemDaemons(std::move(systemDaemons))
{
}

QList<LaunchAgent> LaunchAgentsScanner::scan() const
{
    const std::pair<QString, LaunchAgent::Domain> folders[] = {
        {Paths::home() + QStringLiteral("/Library/LaunchAgents"), LaunchAgent::Domain::user},
        {m_systemAgents, LaunchAgent::Domain::systemAgents},
        {m_systemDaemons, LaunchAgent::Domain::systemDaemons},
    };
    QList<LaunchAgent> agents;
    for (const auto& [folder, domain] : folders) {
        const auto entries = FileSystem::listDirectory(folder, true);
        // A folder that is missing or cannot be listed adds nothing, and the remaining folders are
        // still scanned.
        if (!entries)
            continue;
        for (const QString& entry : *entries) {
            const QString fileName = entry.section(QLatin1Char('/'), -1);
            // The size test drops a file named just ".plist", whose fallback label would be empty.
            // The suffix match is case-sensitive, so "a.PLIST" is skipped.
            if (fileName.endsWith(kPlistExtension) && fileName.size() > kPlistExtension.size())
                agents.append(parse(entry, fileName, domain));
        }
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(agents.begin(), agents.end(), [&collator](const LaunchAgent& a, const LaunchAgent& b) {
        return collator.compare(a.label, b.label) < 0;
    });
    return agents;
}

} // namespace kelvora
