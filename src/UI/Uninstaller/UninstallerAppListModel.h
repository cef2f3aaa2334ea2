#pragma once

// The rows of the uninstaller's application list: the applications the view model lets through its
// search, in its order. Refilled whole whenever the list or the search changes. GUI thread only.

#include "Core/Scanning/InstalledApp.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

namespace kelvora {

class UninstallerAppListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        LeftoverCountRole,         // int
        CountTextRole,             // "N leftover items", or empty without leftovers
        SizeTextRole,              // the total size, formatted
        PathRole,                  // the bundle's path
    };

    using QAbstractListModel::QAbstractListModel;

    void setApps(QList<InstalledApp> apps);
    const QList<InstalledApp>& apps() const { return m_apps; }
    // The row of the application with this id, or -1 when it is not shown.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<InstalledApp> m_apps;
};

} // namespace kelvora
