#pragma once

// The findings of a scan as one flat list for the results view: a heading row for each category, in order
// of first appearance, followed by that category's findings in scan order. The check state of a finding
// row is its place in the view model's selection, and setting it ticks or unticks the finding. Follows
// the view model's items and selection. GUI thread only.

#include <QAbstractListModel>
#include <QList>

namespace kelvora {

class ScanViewModel;
struct ScanItem;

class ScanResultsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IsSectionRole = Qt::UserRole + 1,
        UrlRole,
        SizeRole,
        SelectableByDefaultRole,
        FirstInSectionRole,
        LastInSectionRole,
    };

    explicit ScanResultsModel(ScanViewModel& viewModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The finding shown in a row, or null for a heading row.
    const ScanItem* itemAt(int row) const;
    // The row of a finding, or -1.
    int rowOf(const ScanItem& item) const;

private:
    struct Row {
        int item = -1; // index into the view model's items; -1 for a heading
        QString section;
        bool first = false;
        bool last = false;
    };

    void rebuild();

    ScanViewModel& m_viewModel;
    QList<Row> m_rows;
};

} // namespace kelvora
