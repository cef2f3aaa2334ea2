/*
 * Maps the view model's folder list to a two-level tree without keeping a copy: rows, texts and
 * check states are read from the view model when asked for. An index holds its position in its row
 * and internal id alone, so going from a file to its folder is arithmetic, not a search. Ticks
 * pass through setData into the view model's selection, and changes made elsewhere come back
 * through selectionChanged. A new folder list resets the whole model.
 */
#include "UI/Device/IOSMediaTreeModel.h"

#include "Platform/Translations.h"
#include "UI/Device/IOSMediaViewModel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

namespace kelvora {

namespace {

// Folder rows carry 0 as their internal id, file rows their folder's row plus 1.
constexpr quintptr folderRowId = 0;

} // namespace

IOSMediaTreeModel::IOSMediaTreeModel(IOSMediaViewModel& viewModel, QObject* parent)
    : QAbstractItemModel(parent), m_viewModel(viewModel),
      m_video(Symbols::icon(u"video.fill", Theme::purple())),
      m_photo(Symbols::icon(u"photo.fill", Theme::teal()))
{
    connect(&m_viewModel, &IOSMediaViewModel::foldersChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_viewModel, &IOSMediaViewModel::selectionChanged, this, &IOSMediaTreeModel::refreshChecks);
}

// The bounds are checked against the current listing, and a row outside it gets an invalid index.
// A file as the parent is refused by its nonzero id, since files have no children.
QModelIndex IOSMediaTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<IOSMediaFolder>& folders = m_viewModel.folders();
    if (!parent.isValid())
        return row < folders.size() ? createIndex(row, 0, folderRowId) : QModelIndex();
    if (parent.internalId() != folderRowId || parent.row() >= folders.size() ||
        row >= folders[parent.row()].files.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

// A file's id is its folder's row plus 1, so id 3 leads to folder row 2. The 1 keeps the files of
// folder row 0 apart from the folder rows, whose id is 0.
QModelIndex IOSMediaTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == folderRowId)
        return {};
    return createIndex(int(child.internalId() - 1), 0, folderRowId);
}

int IOSMediaTreeModel::rowCount(const QModelIndex& parent) const
{
    const QList<IOSMediaFolder>& folders = m_viewModel.folders();
    if (!parent.isValid())
        return int(folders.size());
    if (parent.internalId() != folderRowId || parent.row() >= folders.size())
        return 0;
    return int(folders[parent.row()].files.size());
}

int IOSMediaTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant IOSMediaTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QList<IOSMediaFolder>& folders = m_viewModel.folders();
    if (index.internalId() == folderRowId) {
        const IOSMediaFolder& folder = folders[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return folder.name;
        case IsFolderRole:
            return true;
        case PathRole:
            return folder.path;
        case FileCountRole:
            return qint64(folder.files.size());
        case CountTextRole:
            return tr("%n files", nullptr, Translations::count(folder.files.size()));
        case Qt::AccessibleTextRole:
            return folder.name + QStringLiteral(", ") + data(index, CountTextRole).toString();
        default:
            return {};
        }
    }
    const IOSMediaFile& file = folders[index.internalId() - 1].files[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return file.name;
    // The tick lives in the view model's set of paths, not in the row; a file missing from the set
    // reads as unticked.
    case Qt::CheckStateRole:
        return m_viewModel.selection().contains(file.path) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        return file.isVideo() ? m_video : m_photo;
    case IsFolderRole:
        return false;
    case IsVideoRole:
        return file.isVideo();
    case PathRole:
        return file.path;
    default:
        return {};
    }
}

// Only a file's tick can be written. Any value other than Checked, a partial check included,
// unticks the file.
bool IOSMediaTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.internalId() == folderRowId)
        return false;
    const QString path = data(index, PathRole).toString();
    // One tick repaints one row, not the whole camera roll.
    m_writingCheck = true;
    // setSelected emits selectionChanged before it returns, which calls refreshChecks; the flag
    // makes that call return at once, and the dataChanged below covers this row instead.
    m_viewModel.setSelected(path, value.value<Qt::CheckState>() == Qt::Checked);
    m_writingCheck = false;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags IOSMediaTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == folderRowId)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

QModelIndex IOSMediaTreeModel::folderIndex(const QString& path) const
{
    const QList<IOSMediaFolder>& folders = m_viewModel.folders();
    for (int row = 0; row < folders.size(); ++row)
        if (folders[row].path == path)
            return index(row, 0);
    return {};
}

// Announces the check states of all files after a change made outside setData, such as a new
// listing clearing the ticks.
void IOSMediaTreeModel::refreshChecks()
{
    if (m_writingCheck)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex folder = index(row, 0);
        // A dataChanged range must lie under a single parent, so each folder gets its own. An
        // empty folder is skipped, as its last row would be -1.
        if (const int files = rowCount(folder); files > 0)
            Q_EMIT dataChanged(index(0, 0, folder), index(files - 1, 0, folder), {Qt::CheckStateRole});
    }
}

} // namespace kelvora
