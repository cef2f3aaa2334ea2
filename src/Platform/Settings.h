#pragma once

// The one accessor of the user-defaults store. Every reader and writer of a stored setting goes through
// here, so keys, types and defaults live in one place. Reads and writes may happen on any thread; the
// change signal is delivered to each receiver on its own thread.

#include <QObject>
#include <QString>

namespace kelvora {

class Settings final : public QObject {
    Q_OBJECT

public:
    static inline const QString moveToTrashInsteadOfDeleteKey = QStringLiteral("moveToTrashInsteadOfDelete");
    static inline const QString confirmBeforeCleaningKey = QStringLiteral("confirmBeforeCleaning");
    static inline const QString lastCleanedBytesKey = QStringLiteral("lastCleanedBytes");
    static inline const QString lastCleanedDateKey = QStringLiteral("lastCleanedDate");

    // true when never written.
    static bool moveToTrashInsteadOfDelete();
    static void setMoveToTrashInsteadOfDelete(bool value);

    // true when never written.
    static bool confirmBeforeCleaning();
    static void setConfirmBeforeCleaning(bool value);

    // Bytes freed by the last clean of the scan screen; 0 when never written.
    static qint64 lastCleanedBytes();
    static void setLastCleanedBytes(qint64 value);

    // Time of that clean in seconds since 1970-01-01 UTC; 0 when never written.
    static double lastCleanedDate();
    static void setLastCleanedDate(double secondsSince1970);

    // Emits `changed` after every write made through this accessor. Connect to it to follow a setting.
    static Settings& notifier();

Q_SIGNALS:
    void changed(const QString& key);

private:
    Settings() = default;
};

} // namespace kelvora
