#pragma once

// The camera roll as an item model for the media browser: one top-level row per folder, its files as
// children, each file checkable, the check state read from and written to the view model's selection.
// A model and not a widget per file, because a camera roll holds tens of thousands of them. GUI thread only.

#include <QAbstractItemModel>
#include <QIcon>

namespace kelvora {

class IOSMediaViewModel;

class IOSMediaTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        IsFolderRole = Qt::UserRole + 1,
        PathRole,      // the folder's or the file's device path
        FileCountRole, // folders: the number of files
        CountTextRole, // folders: "%n files"
        IsVideoRole,   // files
    };

    explicit IOSMediaTreeModel(IOSMediaViewModel& viewModel, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row of the folder with this device path, or an invalid index.
    QModelIndex folderIndex(const QString& path) const;

private:
    void refreshChecks();

    IOSMediaViewModel& m_viewModel;
    QIcon m_video;
    QIcon m_photo;
    bool m_writingCheck = false;
};

} // namespace kelvora
