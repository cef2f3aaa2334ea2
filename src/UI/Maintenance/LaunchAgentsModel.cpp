/*
 * Keeps its own copy of the view model's agents and swaps it between the two reset calls, so views
 * drop their old indexes along with the old rows.
 */
#include "UI/Maintenance/LaunchAgentsModel.h"

#include "UI/Maintenance/MaintenanceViewModel.h"

namespace kelvora {

LaunchAgentsModel::LaunchAgentsModel(const MaintenanceViewModel& viewModel, QObject* parent)
    : QAbstractListModel(parent), m_agents(viewModel.agents())
{
    // With this as the context the connection ends with the model, and viewModel, being the
    // sender, is alive whenever the lambda runs.
    connect(&viewModel, &MaintenanceViewModel::agentsChanged, this, [this, &viewModel] {
        beginResetModel();
        m_agents = viewModel.agents();
        endResetModel();
    });
}

int LaunchAgentsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_agents.size());
}

QVariant LaunchAgentsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_agents.size())
        return {};
    const LaunchAgent& agent = m_agents.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return agent.label;
    case ProgramLineRole:
        return agent.program.value_or(agent.url);
    case DomainRole:
        return rawValue(agent.domain);
    case RemovableRole:
        return agent.removable();
    default:
        return {};
    }
}

} // namespace kelvora
