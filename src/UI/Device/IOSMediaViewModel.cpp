/*
 * Runs listing, deletion and export as detached tasks and stores their outcomes in the state the
 * section shows. Each operation changes the state first, hands copies of the manager and its
 * arguments to the worker, and leaves the result to a second function. That function holds a
 * QPointer, since the view model may be gone by then, and compares udids, since another device may
 * have taken its place. A deletion for the device still shown ends in a new listing; an export
 * leaves the listing and the ticks as they are.
 */
#include "UI/Device/IOSMediaViewModel.h"

#include "Core/Scanning/ScanModel.h"
#include "Platform/ChildProcess.h"
#include "Platform/Paths.h"
#include "Platform/Tasks.h"
#include "Platform/Translations.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace kelvora {
namespace {

// The readable description of what the media manager threw.
QString describe(const std::exception_ptr& failure)
{
    // The exception is thrown again so that the handlers can sort it by type. The pointer must not
    // be null, which holds for current_exception inside a catch block. Handlers are tried from the
    // top, so those with a description of their own come before std::exception.
    try {
        std::rethrow_exception(failure);
    } catch (const IOSMediaManager::MediaError& error) {
        return error.description();
    } catch (const ProcessStartError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// A worker's outcome: its value, or the description of its failure.
template <typename T> struct Outcome {
    // Empty when the worker failed or was cancelled, so an empty list of folders or of failed
    // paths still counts as success.
    std::optional<T> value;
    QString failure;
    bool cancelled = false;
};

} // namespace

IOSMediaViewModel::IOSMediaViewModel(QStringList toolDirectories, QObject* parent)
    : QObject(parent), m_manager(std::move(toolDirectories))
{
}

void IOSMediaViewModel::setSelected(const QString& path, bool selected)
{
    if (selected == m_selection.contains(path))
        return;
    if (selected)
        m_selection.insert(path);
    else
        m_selection.remove(path);
    Q_EMIT selectionChanged();
}

QFuture<void> IOSMediaViewModel::load(QString udid)
{
    // Cleared here and not in list, because deleteSelected calls list directly and its result text
    // has to outlast the new listing.
    setStatusMessage(std::nullopt);
    m_udid = std::move(udid);
    return list(m_udid);
}

QFuture<void> IOSMediaViewModel::list(const QString& udid)
{
    // The number tells apart two listings of the same device, which the udid alone could not. If
    // listing 4 still runs when a refresh starts listing 5, the end of 4 finds 5 in m_generation
    // and is dropped.
    const quint64 generation = ++m_generation;
    // The superseded listing would be dropped anyway; spare the device its remaining tool runs.
    m_listingStop.request_stop();
    m_listingStop = std::stop_source();
    setPhase(Loading{});
    setSelection({});

    const QPointer<IOSMediaViewModel> self(this);
    return Tasks::detached(
        [manager = m_manager, udid, stop = m_listingStop.get_token()] {
            Outcome<QList<IOSMediaFolder>> outcome;
            try {
                outcome.value = manager.listMedia(udid, stop);
            } catch (const Cancelled&) {
                // Kept apart from a failure so that a stopped listing does not put an error on the
                // screen.
                outcome.cancelled = true;
            } catch (...) {
                outcome.failure = describe(std::current_exception());
            }
            return outcome;
        },
        [self, generation, udid](Outcome<QList<IOSMediaFolder>> outcome) {
            // Only the newest listing, of the device still shown, is ever kept.
            if (!self || self->m_generation != generation || self->m_udid != udid || outcome.cancelled)
                return;
            if (outcome.value) {
                // The folders go in before the phase, so a slot that hears of the Loaded phase
                // already finds the new listing.
                self->m_folders = std::move(*outcome.value);
                Q_EMIT self->foldersChanged();
                self->setPhase(Loaded{});
            } else {
                self->setPhase(Failed{outcome.failure});
            }
        });
}

// The phase check matters because m_udid changes at the start of a load while m_folders still
// holds the earlier listing, perhaps another device's. Walking the listing rather than the set
// gives the listing order and leaves out paths the listing does not contain.
QList<IOSMediaFile> IOSMediaViewModel::actionableFiles(const QString& udid) const
{
    QList<IOSMediaFile> files;
    if (!std::holds_alternative<Loaded>(m_phase) || udid != m_udid || m_working)
        return files;
    for (const IOSMediaFolder& folder : m_folders)
        for (const IOSMediaFile& file : folder.files)
            if (m_selection.contains(file.path))
                files.append(file);
    return files;
}

QFuture<void> IOSMediaViewModel::deleteSelected(QString udid)
{
    const QList<IOSMediaFile> files = actionableFiles(udid);
    if (files.isEmpty())
        return QtFuture::makeReadyFuture();
    QStringList paths;
    for (const IOSMediaFile& file : files)
        paths.append(file.path);
    const qsizetype count = paths.size();
    setWorking(true);
    setStatusMessage(tr("Deleting %n files…", nullptr, Translations::count(count)));

    const QPointer<IOSMediaViewModel> self(this);
    return Tasks::detached(
        [manager = m_manager, paths, udid] {
            Outcome<QStringList> outcome;
            try {
                outcome.value = manager.deleteFiles(paths, udid);
            } catch (...) {
                outcome.failure = describe(std::current_exception());
            }
            return outcome;
        },
        [self, udid, count](Outcome<QStringList> outcome) -> QFuture<void> {
            if (!self)
                return QtFuture::makeReadyFuture();
            // Another device took the section meanwhile: neither this outcome nor a new listing of the old
            // device belongs there.
            if (self->m_udid != udid) {
                // The flag is shared by all devices; left set, it would block delete and export
                // for the new one.
                self->setWorking(false);
                return QtFuture::makeReadyFuture();
            }
            if (outcome.value) {
                // The size of the returned list is taken as the number of failures: with 5 paths
                // sent and 2 returned, the text says 3 deleted, 2 failed.
                const qsizetype failed = outcome.value->size();
                self->setStatusMessage(
                    failed == 0
                        ? tr("Deleted %n files.", nullptr, Translations::count(count))
                        : tr("Deleted %n files, %1 failed.", nullptr, Translations::count(count - failed))
                              .arg(failed));
            } else {
                self->setStatusMessage(outcome.failure);
            }
            self->setWorking(false);
            // The camera roll is listed again after a failed delete too, and returning this future
            // lets the caller wait for that listing.
            return self->list(udid);
        });
}

QFuture<void> IOSMediaViewModel::exportSelected(QString udid)
{
    const QList<IOSMediaFile> files = actionableFiles(udid);
    if (files.isEmpty())
        return QtFuture::makeReadyFuture();
    const QString destination = Paths::downloads();
    const qsizetype count = files.size();
    setWorking(true);
    setStatusMessage(tr("Exporting %n files to Downloads…", nullptr, Translations::count(count)));

    const QPointer<IOSMediaViewModel> self(this);
    return Tasks::detached(
        [manager = m_manager, files, udid, destination] {
            qsizetype failed = 0;
            for (const IOSMediaFile& file : files) {
                // Each file has its own handler, so one failed copy does not stop the rest. With 4
                // files and 1 exception the text says 3 exported, 1 failed.
                try {
                    manager.exportFile(file, udid, destination);
                } catch (...) {
                    ++failed;
                }
            }
            return failed;
        },
        [self, udid, count](qsizetype failed) {
            if (!self)
                return;
            if (self->m_udid == udid)
                self->setStatusMessage(
                    failed == 0
                        ? tr("Exported %n files to Downloads.", nullptr, Translations::count(count))
                        : tr("Exported %n files, %1 failed.", nullptr, Translations::count(count - failed))
                              .arg(failed));
            // Cleared whichever device is shown now, while the text above is set only for the
            // device exported from.
            self->setWorking(false);
        });
}

// Emits even when the phase stays the same, unlike the setters below, so a second Loading in a row
// is announced as well.
void IOSMediaViewModel::setPhase(Phase phase)
{
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

void IOSMediaViewModel::setSelection(QSet<QString> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    Q_EMIT selectionChanged();
}

void IOSMediaViewModel::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    Q_EMIT workingChanged();
}

void IOSMediaViewModel::setStatusMessage(std::optional<QString> message)
{
    if (message == m_statusMessage)
        return;
    m_statusMessage = std::move(message);
    Q_EMIT statusMessageChanged();
}

} // namespace kelvora
