#include "UI/Scan/ScanViewModel.h"

#include "Platform/Paths.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

#include <atomic>
#include <utility>

namespace kelvora {
namespace {

Q_LOGGING_CATEGORY(lcScan, "kelvora.scan")

constexpr double progressIntervalSeconds = 0.1;

// Qt hands a queued call over under its own lock, which the thread sanitizer cannot see in an
// uninstrumented Qt. This counter states the same ordering in our own code: bumped before each post,
// read first thing when the call runs, so the sanitizer checks what the call reads against that order.
std::atomic<quint64> postedCalls{0};

} // namespace

ScanViewModel::ScanViewModel(QObject* parent) : ScanViewModel(ClockFactory(), parent) {}

ScanViewModel::ScanViewModel(ClockFactory clockFactory, QObject* parent)
    : QObject(parent), m_clockFactory(std::move(clockFactory))
{
}

void ScanViewModel::post(const QPointer<ScanViewModel>& target, quint64 generation, Update update)
{
    // The application object is the context, never the view model: the worker must not touch a pointer to
    // an object that may be gone. The weak pointer is only read back on the GUI thread.
    postedCalls.fetch_add(1, std::memory_order_release);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, generation, update = std::move(update)] {
            postedCalls.load(std::memory_order_acquire);
            if (target && target->m_generation == generation)
                update(*target);
        },
        Qt::QueuedConnection);
}

void ScanViewModel::startScan(std::shared_ptr<const JunkScanner> scanner)
{
    stopRunningScan();
    const quint64 generation = m_generation;
    setPhase(Scanning{});
    setProgress(ScanProgress{});
    setItems({});
    setSelection({});

    ProgressThrottle throttle(progressIntervalSeconds,
                              m_clockFactory ? m_clockFactory()
                                             : ProgressThrottle::Clock(std::chrono::steady_clock::now));
    const QPointer<ScanViewModel> self(this);
    m_scanTask = QtConcurrent::run(
        QThreadPool::globalInstance(), [scanner = std::move(scanner), throttle = std::move(throttle),
                                        stop = m_scanStop.get_token(), self, generation]() mutable {
            QString lastFolder; // where a failed scan was, for the log
            const ProgressCallback report = [&](const ScanProgress& progress) {
                lastFolder = progress.currentPath;
                if (throttle.shouldEmit())
                    post(self, generation, [progress](ScanViewModel& model) { model.setProgress(progress); });
            };
            try {
                if (!scanner)
                    throw Cancelled{};
                QList<ScanItem> found = scanner->scan(report, stop);
                post(self, generation, [found = std::move(found)](ScanViewModel& model) mutable {
                    model.finishScan(std::move(found));
                });
            } catch (const Cancelled&) {
                post(self, generation, [](ScanViewModel& model) { model.setPhase(Idle{}); });
            } catch (const std::exception& error) {
                // Scanners fail only when stopped; anything else is a fault, shown as idle like a cancel
                // but logged, with where the scan was.
                qCWarning(lcScan) << "scan failed:" << error.what() << "- last folder:" << lastFolder;
                post(self, generation, [](ScanViewModel& model) { model.setPhase(Idle{}); });
            } catch (...) {
                qCWarning(lcScan) << "scan failed with an unknown error - last folder:" << lastFolder;
                post(self, generation, [](ScanViewModel& model) { model.setPhase(Idle{}); });
            }
        });
}

void ScanViewModel::cancelScan()
{
    stopRunningScan();
    setPhase(Idle{});
}

void ScanViewModel::stopRunningScan()
{
    m_scanStop.request_stop();
    m_scanStop = std::stop_source();
    ++m_generation;
}

void ScanViewModel::finishScan(QList<ScanItem> found)
{
    QSet<QUuid> preselected;
    for (const ScanItem& item : found) {
        if (item.selectableByDefault)
            preselected.insert(item.id);
    }
    setItems(std::move(found));
    setSelection(std::move(preselected));
    setPhase(Results{});
}

void ScanViewModel::clean(bool moveToTrash)
{
    QList<ScanItem> chosen;
    for (const ScanItem& item : std::as_const(m_items)) {
        if (m_selection.contains(item.id))
            chosen.append(item);
    }
    setPhase(Cleaning{});

    // A scan started while the clean runs owns the phase from then on; the clean then only records.
    const QPointer<ScanViewModel> self(this);
    const quint64 generation = m_generation;
    QtConcurrent::run(QThreadPool::globalInstance(), [chosen = std::move(chosen), moveToTrash] {
        const Cleaner::Result result = Cleaner::clean(chosen, moveToTrash);
        // Recorded here, before Cleaned is shown and even when the screen is gone: the clean
        // did happen. Off the GUI thread, because the store syncs to disk.
        Settings::setLastCleanedBytes(result.cleanedBytes);
        Settings::setLastCleanedDate(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        return result;
    }).then(QCoreApplication::instance(), [self, generation](const Cleaner::Result& result) {
        if (self && self->m_generation == generation)
            self->setPhase(Cleaned{result});
    });
}

void ScanViewModel::setSelection(QSet<QUuid> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    Q_EMIT selectionChanged();
}

void ScanViewModel::setSelected(const QUuid& id, bool selected)
{
    if (selected == m_selection.contains(id))
        return;
    if (selected)
        m_selection.insert(id);
    else
        m_selection.remove(id);
    Q_EMIT selectionChanged();
}

void ScanViewModel::toggleSelectAll()
{
    if (allSelectableSelected()) {
        setSelection({});
        return;
    }
    QSet<QUuid> all;
    for (const ScanItem& item : std::as_const(m_items))
        all.insert(item.id);
    setSelection(std::move(all));
}

QStringList ScanViewModel::categories() const
{
    QStringList result;
    QSet<QString> seen;
    for (const ScanItem& item : m_items) {
        if (!seen.contains(item.category)) {
            seen.insert(item.category);
            result.append(item.category);
        }
    }
    return result;
}

QList<ScanItem> ScanViewModel::items(const QString& category) const
{
    QList<ScanItem> result;
    for (const ScanItem& item : m_items) {
        if (item.category == category)
            result.append(item);
    }
    return result;
}

qint64 ScanViewModel::totalBytes() const
{
    qint64 total = 0;
    for (const ScanItem& item : m_items)
        total += item.sizeInBytes;
    return total;
}

qint64 ScanViewModel::selectedBytes() const
{
    qint64 total = 0;
    for (const ScanItem& item : m_items) {
        if (m_selection.contains(item.id))
            total += item.sizeInBytes;
    }
    return total;
}

ScanViewModel::Share ScanViewModel::selectedInTrash() const
{
    // The cleaner's rule: the Trash folder itself, or anything inside it, compared in cleaned form.
    const QString trash = QDir::cleanPath(Paths::trashFolder());
    Share share;
    for (const ScanItem& item : m_items) {
        if (!m_selection.contains(item.id))
            continue;
        const QString path = QDir::cleanPath(item.url);
        if (path == trash || path.startsWith(trash + QLatin1Char('/'))) {
            ++share.count;
            share.bytes += item.sizeInBytes;
        }
    }
    return share;
}

bool ScanViewModel::allSelectableSelected() const
{
    return !m_items.isEmpty() && m_selection.size() == m_items.size();
}

void ScanViewModel::setPhase(Phase phase)
{
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

void ScanViewModel::setProgress(const ScanProgress& progress)
{
    m_progress = progress;
    Q_EMIT progressChanged();
}

void ScanViewModel::setItems(QList<ScanItem> items)
{
    m_items = std::move(items);
    Q_EMIT itemsChanged();
}

} // namespace kelvora
