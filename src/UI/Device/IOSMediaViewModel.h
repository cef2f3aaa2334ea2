#pragma once

// The state behind the camera-roll section: the listing of one device's camera roll, the ticked files, and
// the delete from the device and the export to Downloads of those files. GUI thread only; no widget in
// sight, so it can be driven without a screen.
//
// The device paths of one iPhone ("/DCIM/100APPLE/IMG_0001.HEIC") exist on every other, so nothing here
// ever acts on a listing of another device: a listing is kept only when it is the newest one asked for,
// and a delete or an export works only on the device whose listing is shown, only on ticked files of that
// listing. Every change is announced by its ...Changed signal after the value is set. The operations change
// the state at once and return a future that finishes on the GUI thread once their outcome is stored.

#include "Core/iOS/IOSMediaManager.h"
#include "Core/iOS/IOSTools.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>
#include <variant>

namespace kelvora {

class IOSMediaViewModel final : public QObject {
    Q_OBJECT

public:
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    struct Loaded {
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    struct Failed {
        QString message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Phase = std::variant<Loading, Loaded, Failed>;

    explicit IOSMediaViewModel(QStringList toolDirectories = IOSTools::defaultToolDirectories(),
                               QObject* parent = nullptr);

    const Phase& phase() const { return m_phase; }
    // The last successful listing; a failed one leaves it as it was.
    const QList<IOSMediaFolder>& folders() const { return m_folders; }
    // Device paths of the ticked files.
    const QSet<QString>& selection() const { return m_selection; }
    void setSelected(const QString& path, bool selected);
    // A delete or an export runs.
    bool working() const { return m_working; }
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }
    // The device the section shows: the identifier of the newest listing asked for.
    const QString& udid() const { return m_udid; }

    // Lists the device's camera roll anew; clears the ticks and the status text at once.
    QFuture<void> load(QString udid);
    // Deletes the ticked files from the device, then lists it again. Does nothing unless the listing of
    // this very device is shown and no delete or export runs.
    QFuture<void> deleteSelected(QString udid);
    // Copies the ticked files, in listing order, into Downloads. Same conditions as deleteSelected.
    QFuture<void> exportSelected(QString udid);

Q_SIGNALS:
    void phaseChanged();
    void foldersChanged();
    void selectionChanged();
    void workingChanged();
    void statusMessageChanged();

private:
    QFuture<void> list(const QString& udid);
    // The ticked files of the shown listing, in listing order; none unless `udid` is its device and no
    // delete or export runs.
    QList<IOSMediaFile> actionableFiles(const QString& udid) const;
    void setPhase(Phase phase);
    void setSelection(QSet<QString> selection);
    void setWorking(bool working);
    void setStatusMessage(std::optional<QString> message);

    IOSMediaManager m_manager;
    Phase m_phase = Loading{};
    QList<IOSMediaFolder> m_folders;
    QSet<QString> m_selection;
    bool m_working = false;
    std::optional<QString> m_statusMessage;
    QString m_udid;
    // Identity of the newest listing; a listing that ends under another number is dropped.
    quint64 m_generation = 0;
    std::stop_source m_listingStop;
};

} // namespace kelvora
