#include "Core/Maintenance/LaunchAgent.h"

#include "Core/RawValue.h"

namespace kelvora {

LaunchAgent::LaunchAgent(QString url, QString label, std::optional<QString> program, Domain domain)
    : id(QUuid::createUuid()), url(std::move(url)), label(std::move(label)), program(std::move(program)),
      domain(domain)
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
    return qHashMulti(seed, agent.id, agent.url, agent.label, agent.program.has_value(),
                      agent.program.value_or(QString()), agent.domain);
}

} // namespace kelvora
