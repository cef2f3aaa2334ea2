#pragma once

#include <QString>

#include <algorithm>

namespace kelvora {

// One connected iPhone or iPad as the device manager read it. Identified by `udid`.
struct IOSDevice {
    QString udid; // one line of `idevice_id -l`, exactly as printed (not trimmed)
    QString name;
    QString productVersion;
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;

    const QString& id() const { return udid; }
    // totalBytes - freeBytes, never below 0.
    qint64 usedBytes() const { return std::max<qint64>(0, totalBytes - freeBytes); }

    friend bool operator==(const IOSDevice&, const IOSDevice&) = default;
};

} // namespace kelvora
