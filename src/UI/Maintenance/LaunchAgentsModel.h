#pragma once

// The launch agents and daemons of the latest listing as a flat list model, one row per agent in the
// listing's order. Reset whole whenever the view model publishes a new listing. GUI thread only.

#include "Core/Maintenance/LaunchAgent.h"

#include <QAbstractListModel>
#include <QList>

namespace kelvora {

class MaintenanceViewModel;

class LaunchAgentsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The label (also Qt::DisplayRole).
        LabelRole = Qt::UserRole + 1,
        // The program, or the path of the property-list file when there is none.
        ProgramLineRole,
        // The domain's raw value, the text of the row's badge.
        DomainRole,
        RemovableRole,
    };

    explicit LaunchAgentsModel(const MaintenanceViewModel& viewModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const LaunchAgent& agent(int row) const { return m_agents.at(row); }

private:
    QList<LaunchAgent> m_agents;
};

} // namespace kelvora
