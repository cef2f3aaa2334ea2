#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariant>

namespace kelvora {
namespace {

// Fixed here rather than in main, so that tests and tools reach the same store as the application.
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvora"),
                     QStringLiteral("Kelvora"));
}

void write(const QString& key, const QVariant& value)
{
    {
        QSettings settings = store();
        settings.setValue(key, value);
        settings.sync();
    }
    Q_EMIT Settings::notifier().changed(key);
}

} // namespace

Settings& Settings::notifier()
{
    // Outlives every receiver, so it is never destroyed; it belongs to the GUI thread whoever asks first.
    static Settings* const instance = [] {
        auto* settings = new Settings;
        if (const auto* app = QCoreApplication::instance())
            settings->moveToThread(app->thread());
        return settings;
    }();
    return *instance;
}

bool Settings::moveToTrashInsteadOfDelete()
{
    return store().value(moveToTrashInsteadOfDeleteKey, true).toBool();
}
void Settings::setMoveToTrashInsteadOfDelete(bool value)
{
    write(moveToTrashInsteadOfDeleteKey, value);
}

bool Settings::confirmBeforeCleaning()
{
    return store().value(confirmBeforeCleaningKey, true).toBool();
}
void Settings::setConfirmBeforeCleaning(bool value)
{
    write(confirmBeforeCleaningKey, value);
}

qint64 Settings::lastCleanedBytes()
{
    return store().value(lastCleanedBytesKey, 0).toLongLong();
}
void Settings::setLastCleanedBytes(qint64 value)
{
    write(lastCleanedBytesKey, value);
}

double Settings::lastCleanedDate()
{
    return store().value(lastCleanedDateKey, 0.0).toDouble();
}
void Settings::setLastCleanedDate(double secondsSince1970)
{
    write(lastCleanedDateKey, secondsSince1970);
}

} // namespace kelvora
