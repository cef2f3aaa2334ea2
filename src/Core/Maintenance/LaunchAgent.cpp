/*
 * Builds launch agent records, each with a fresh identity, and maps their domain to and from its
 * display text; the reverse lookup compares against the forward one, so both stay in step.
 */
#include "Core/Maintenance/LaunchAgent.h"

#include "Core/RawValue.h"

namespace kelvora {

LaunchAgent::LaunchAgent(QString fileUrl, QString agentLabel, std::optional<QString> agentProgram,
                         Domain agentDomain)
    : id(QUuid::createUuid()), url(std::move(fileUrl)), label(std::move(agentLabel)),
      program(std::move(agentProgram)), domain(agentDomain)
{
}

QString rawValue(LaunchAgent::Domain domain)
{
    switch (domain) {
    case LaunchAgent::Domain::user:
        return QStringLiteral("User Agents");
    case LaunchAgent::Domain::systemAgents:
        return QStringLiteral("System Agents");
    case LaunchAgent::Domain::systemDaemons:
        return QStringLiteral("System Daemons");
    }
    return {};
}

std::optional<LaunchAgent::Domain> launchAgentDomainFromRawValue(QAnyStringView raw)
{
    return caseWithRawValue(allLaunchAgentDomains, raw);
}

size_t qHash(const LaunchAgent& agent, size_t seed) noexcept
{
    // Hashing has_value() beside the text keeps a missing program distinct from an empty one, as
    // equality does. A field added to the record belongs here too.
    return qHashMulti(seed, agent.id, agent.url, agent.label, agent.program.has_value(),
                      agent.program.value_or(QString()), agent.domain);
}

} // namespace kelvora
