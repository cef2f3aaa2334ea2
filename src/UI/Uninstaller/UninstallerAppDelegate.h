#pragma once

// Paints one row of the uninstaller's application list: the application's icon, its name with the count
// of its leftovers below, and its total size at the trailing edge; the selected row in the accent colour,
// and the current row of a focused list inside a focus ring. GUI thread only.

#include <QStyledItemDelegate>

namespace kelvora {

class AppIcons;

class UninstallerAppDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int rowHeight = 44;
    static constexpr int iconSize = 28;

    // `icons` must outlive the delegate.
    explicit UninstallerAppDelegate(AppIcons& icons, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    AppIcons& m_icons;
};

} // namespace kelvora
