/*
 * Holds the application list and answers the view's and delegate's questions about it by role. The
 * list is only ever replaced as a whole, and sizes and counts are turned into display text on
 * request.
 */
#include "UI/Uninstaller/UninstallerAppListModel.h"

#include "Core/Scanning/ScanModel.h"
#include "Platform/Translations.h"

namespace kelvora {

void UninstallerAppListModel::setApps(QList<InstalledApp> apps)
{
    // A reset invalidates every index and clears the views' selection; a row can be found again by
    // its id through `rowOf()`, which gives -1 if it is gone.
    beginResetModel();
    m_apps = std::move(apps);
    endResetModel();
}

int UninstallerAppListModel::rowOf(const QUuid& id) const
{
    for (qsizetype row = 0; row < m_apps.size(); ++row) {
        if (m_apps[row].id == id)
            return static_cast<int>(row);
    }
    return -1;
}

int UninstallerAppListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_apps.size());
}

QVariant UninstallerAppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const InstalledApp& app = m_apps[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return app.name;
    case IdRole:
        return app.id;
    case LeftoverCountRole:
        return static_cast<int>(app.leftovers.size());
    case CountTextRole:
        // An empty string makes the delegate leave out the second line.
        return app.leftovers.isEmpty()
                   ? QString()
                   : tr("%n leftover items", nullptr, Translations::count(app.leftovers.size()));
    case SizeTextRole:
        return formattedBytes(app.totalSize());
    case PathRole:
        return app.url;
    default:
        return {};
    }
}

} // namespace kelvora
