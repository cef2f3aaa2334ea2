#pragma once

// The state behind the scan screen: one scanner at a time in the background, its progress at most ten times
// a second, the findings with their selection, the totals and grouping the screen shows, and the clean of
// the selected findings. GUI thread only; no widget in sight, so it can be driven without a screen.
//
// Every change is announced by its ...Changed signal after the value is set. A scan that was cancelled or
// replaced changes nothing afterwards. A discarded view model receives nothing: its scan or clean runs on
// to its end and the outcome is dropped (a clean still records the last cleanup).

#include "Core/Cleaning/Cleaner.h"
#include "Core/Scanning/ScanModel.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <stop_token>
#include <variant>

namespace kelvora {

class ScanViewModel final : public QObject {
    Q_OBJECT

public:
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Scanning {
        friend bool operator==(const Scanning&, const Scanning&) = default;
    };
    struct Cleaning {
        friend bool operator==(const Cleaning&, const Cleaning&) = default;
    };
    struct Results {
        friend bool operator==(const Results&, const Results&) = default;
    };
    struct Cleaned {
        Cleaner::Result result;
        friend bool operator==(const Cleaned&, const Cleaned&) = default;
    };
    using Phase = std::variant<Idle, Scanning, Cleaning, Results, Cleaned>;

    // Makes the clock of each scan's progress throttle; called on the GUI thread when a scan starts, the
    // clock it returns is then called on the scanner's thread only.
    using ClockFactory = std::function<ProgressThrottle::Clock()>;

    explicit ScanViewModel(QObject* parent = nullptr);
    explicit ScanViewModel(ClockFactory clockFactory, QObject* parent = nullptr);

    const Phase& phase() const { return m_phase; }
    const ScanProgress& progress() const { return m_progress; }
    const QList<ScanItem>& items() const { return m_items; }
    const QSet<QUuid>& selection() const { return m_selection; }

    void setSelection(QSet<QUuid> selection);
    // Ticks (true) or unticks (false) one finding.
    void setSelected(const QUuid& id, bool selected);
    void toggleSelectAll();

    // The distinct categories of `items` in order of first appearance.
    QStringList categories() const;
    // The findings of exactly `category`, in `items` order.
    QList<ScanItem> items(const QString& category) const;
    qint64 totalBytes() const;
    qint64 selectedBytes() const;
    // The ticked findings that the cleaner deletes for good whatever the Trash setting says: those that are
    // the Trash folder or lie inside it.
    struct Share {
        qsizetype count = 0;
        qint64 bytes = 0;
    };
    Share selectedInTrash() const;
    // `items` is not empty and every finding is ticked.
    bool allSelectableSelected() const;

    // Starts a scan in any phase, cancelling the running one first.
    void startScan(std::shared_ptr<const JunkScanner> scanner);
    // Stops the running scan and returns to Idle at once.
    void cancelScan();
    // Cleans the ticked findings in `items` order on the worker pool, then records the last cleanup and
    // ends in Cleaned. `items` and `selection` are left as they are.
    void clean(bool moveToTrash);

    // The background work of the most recently started scan (finished when none ran). For callers that must
    // wait for it, such as tests; the view model itself never waits.
    QFuture<void> scanTask() const { return m_scanTask; }

Q_SIGNALS:
    void phaseChanged();
    void progressChanged();
    void itemsChanged();
    void selectionChanged();

private:
    // Runs `update` on the GUI thread if the view model still exists and `generation` is still current.
    using Update = std::function<void(ScanViewModel&)>;
    static void post(const QPointer<ScanViewModel>& target, quint64 generation, Update update);

    void stopRunningScan();
    void finishScan(QList<ScanItem> found);
    void setPhase(Phase phase);
    void setProgress(const ScanProgress& progress);
    void setItems(QList<ScanItem> items);

    ClockFactory m_clockFactory;
    Phase m_phase;
    ScanProgress m_progress;
    QList<ScanItem> m_items;
    QSet<QUuid> m_selection;
    QFuture<void> m_scanTask;
    std::stop_source m_scanStop;
    // Identity of the current scan; bumped by every start and cancel, so late updates of an earlier scan
    // find a different number and are dropped.
    quint64 m_generation = 0;
};

} // namespace kelvora
