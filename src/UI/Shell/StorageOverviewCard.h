#pragma once

// The startup-disk card of the dashboard: the disk tile, "Startup Disk" with a capacity bar and the free
// and total sizes, and "Smart Scan", which requests a system junk scan. The root volume is queried once
// each time the card comes on screen; until then, or when the query fails, bar and caption stay hidden.
// A known total with unknown free space shows an empty bar and the total alone.

#include "UI/Theme/CardFrame.h"

#include <QColor>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvora {

class AppState;

// The two capacities of a volume, each missing when the system could not tell it.
struct VolumeCapacity {
    std::optional<qint64> totalBytes;
    std::optional<qint64> availableBytes;
};
using VolumeQuery = std::function<VolumeCapacity()>;

class StorageOverviewCard final : public CardFrame {
    Q_OBJECT

public:
    // `query` is asked each time the card is shown; the default asks for the startup volume ("/").
    explicit StorageOverviewCard(AppState& appState, VolumeQuery query = queryStartupVolume,
                                 QWidget* parent = nullptr);

    static VolumeCapacity queryStartupVolume();
    // Used above 90 %, in integer arithmetic: used > total × 9 / 10, the division truncating.
    static bool isNearlyFull(qint64 usedBytes, qint64 totalBytes);

    qint64 totalBytes() const { return m_totalBytes; }
    qint64 freeBytes() const { return m_freeBytes; }
    // False when the system could not tell the free space; it is then shown as unknown.
    bool freeKnown() const { return m_freeKnown; }
    qint64 usedBytes() const;
    QColor barTint() const;

    QProgressBar* capacityBar() const { return m_bar; }
    QLabel* caption() const { return m_caption; }
    QPushButton* smartScanButton() const { return m_smartScan; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppState& m_appState;
    VolumeQuery m_query;
    qint64 m_totalBytes = 0;
    qint64 m_freeBytes = 0;
    bool m_freeKnown = false;
    QProgressBar* m_bar = nullptr;
    QLabel* m_caption = nullptr;
    QPushButton* m_smartScan = nullptr;
};

} // namespace kelvora
