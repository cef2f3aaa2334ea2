#pragma once

// The home screen of the main window: the welcome header, the startup-disk card and a grid of one card
// per cleaning module in catalogue order. A card selects its module; "Smart Scan" requests a system junk
// scan. Built each time the main window shows the dashboard, discarded when a module is selected.

#include "UI/Shell/StorageOverviewCard.h"

#include <QList>
#include <QWidget>

class QLayout;
class QScrollArea;

namespace kelvora {

class AppState;
class ModuleCard;
class AdaptiveGridLayout;

class DashboardView final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal minimumColumnWidth = 220;
    static constexpr int gridSpacing = 16;
    static constexpr int inset = 28;

    explicit DashboardView(AppState& appState,
                           VolumeQuery volumeQuery = StorageOverviewCard::queryStartupVolume,
                           QWidget* parent = nullptr);

    StorageOverviewCard* storageCard() const { return m_storageCard; }
    const QList<ModuleCard*>& moduleCards() const { return m_cards; }
    // Columns the module grid shows at its current width.
    int gridColumnCount() const;
    QScrollArea* scrollArea() const { return m_scrollArea; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLayout* makeHeader();

    AppState& m_appState;
    QScrollArea* m_scrollArea = nullptr;
    QLayout* m_column = nullptr;
    StorageOverviewCard* m_storageCard = nullptr;
    AdaptiveGridLayout* m_gridLayout = nullptr;
    QList<ModuleCard*> m_cards;
};

} // namespace kelvora
