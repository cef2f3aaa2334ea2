/*
 * Flattens the view model's items into rows that hold indexes into its list, so a finding's text,
 * size and check state are read from the view model whenever a view asks for them. A change of
 * items rebuilds the rows inside a model reset; a change of selection only announces new check
 * states. Ticking a box goes the long way round: setData writes to the view model, whose signal
 * comes back as dataChanged.
 */
#include "UI/Scan/ScanResultsModel.h"

#include "UI/Scan/ScanViewModel.h"

#include <QHash>

namespace kelvora {

ScanResultsModel::ScanResultsModel(ScanViewModel& viewModel, QObject* parent)
    : QAbstractListModel(parent), m_viewModel(viewModel)
{
    connect(&m_viewModel, &ScanViewModel::itemsChanged, this, &ScanResultsModel::rebuild);
    connect(&m_viewModel, &ScanViewModel::selectionChanged, this, [this] {
        // An empty model has no last row to name. startScan clears the items before the selection,
        // so this signal can arrive when there are no rows.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {Qt::CheckStateRole});
    });
    rebuild();
}

void ScanResultsModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    // One pass grouping, the same order as the view model's categories() and items(in:), without asking
    // it once per category (a duplicate scan has thousands of groups).
    const QList<ScanItem>& items = m_viewModel.items();
    // Maps each category to its position in sections and members. Items of categories A, B, A give
    // sections A, B and members {0, 2}, {1}, hence five rows: A, 0, 2, B, 1.
    QHash<QString, int> sectionOf;
    QList<QString> sections;
    QList<QList<int>> members;
    for (int i = 0; i < items.size(); ++i) {
        const QString& category = items[i].category;
        auto it = sectionOf.constFind(category);
        if (it == sectionOf.constEnd()) {
            it = sectionOf.insert(category, static_cast<int>(sections.size()));
            sections.append(category);
            members.append(QList<int>());
        }
        members[it.value()].append(i);
    }
    m_rows.reserve(items.size() + sections.size());
    for (qsizetype s = 0; s < sections.size(); ++s) {
        m_rows.append(Row{-1, sections[s]});
        const QList<int>& list = members[s];
        // A category's only finding is both first and last.
        for (qsizetype k = 0; k < list.size(); ++k)
            m_rows.append(Row{list[k], sections[s], k == 0, k == list.size() - 1});
    }
    endResetModel();
}

int ScanResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

const ScanItem* ScanResultsModel::itemAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].item < 0)
        return nullptr;
    // The pointer reaches into the view model's own list, so it must not be kept past the next
    // change of items.
    return &m_viewModel.items()[m_rows[row].item];
}

int ScanResultsModel::rowOf(const ScanItem& item) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (const ScanItem* candidate = itemAt(row); candidate && candidate->id == item.id)
            return row;
    }
    return -1;
}

QVariant ScanResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    const ScanItem* item = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item ? item->displayName : row.section;
    case IsSectionRole:
        return item == nullptr;
    case UrlRole:
        return item ? QVariant(item->url) : QVariant();
    case SizeRole:
        return item ? QVariant(item->sizeInBytes) : QVariant();
    case SelectableByDefaultRole:
        return item ? QVariant(item->selectableByDefault) : QVariant();
    case FirstInSectionRole:
        return row.first;
    case LastInSectionRole:
        return row.last;
    case Qt::CheckStateRole:
        if (!item)
            return {};
        return m_viewModel.selection().contains(item->id) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool ScanResultsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const ScanItem* item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!item || role != Qt::CheckStateRole)
        return false;
    // No dataChanged is sent from here: setSelected signals selectionChanged, which the
    // constructor's connection passes on. Setting the state a row already has signals nothing.
    m_viewModel.setSelected(item->id, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags ScanResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !itemAt(index.row()))
        return Qt::ItemIsEnabled;
    // Rows are not selectable: only the checkbox changes anything.
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace kelvora
