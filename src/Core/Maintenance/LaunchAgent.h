#pragma once

#include <QAnyStringView>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace kelvora {

// One launch agent or daemon, read from its property-list file. Identified by `id`, made fresh on
// construction; equality covers all five fields, so records of two scans never compare equal.
struct LaunchAgent {
    // Which of the three folders the file lies in.
    enum class Domain { user, systemAgents, systemDaemons };

    QUuid id;
    QString url;
    QString label;
    std::optional<QString> program;
    Domain domain = Domain::user;

    LaunchAgent(QString fileUrl, QString agentLabel, std::optional<QString> agentProgram, Domain agentDomain);

    // Only the user's own agents may be removed.
    bool removable() const { return domain == Domain::user; }

    friend bool operator==(const LaunchAgent&, const LaunchAgent&) = default;
};

inline constexpr std::array<LaunchAgent::Domain, 3> allLaunchAgentDomains{
    LaunchAgent::Domain::user,
    LaunchAgent::Domain::systemAgents,
    LaunchAgent::Domain::systemDaemons,
};

// "User Agents", "System Agents", "System Daemons": also the text of the row's badge.
QString rawValue(LaunchAgent::Domain domain);
// The case whose raw value is exactly `raw`, or none.
std::optional<LaunchAgent::Domain> launchAgentDomainFromRawValue(QAnyStringView raw);

inline size_t qHash(LaunchAgent::Domain domain, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(domain), seed);
}
size_t qHash(const LaunchAgent& agent, size_t seed = 0) noexcept;

} // namespace kelvora
