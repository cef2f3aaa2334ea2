#pragma once

// Finds the iPhones and iPads connected by cable and reads each one's name, system version and storage
// through the libimobiledevice tools idevice_id and ideviceinfo.

#include "Core/iOS/IOSDevice.h"
#include "Core/iOS/IOSTools.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <variant>

namespace kelvora {

// A stateless value: every detection looks the tools up again and runs them one after the other,
// blocking the calling thread, so callers run it off the GUI thread. Simultaneous detections are
// independent. Every tool run is bounded by `queryTimeLimit`; a run that outlasts it counts as a tool that
// could not be started.
class IOSDeviceManager {
public:
    struct Devices {
        QList<IOSDevice> devices; // never empty, in the order idevice_id printed them
        friend bool operator==(const Devices&, const Devices&) = default;
    };
    // idevice_id is in none of the tool folders.
    struct ToolsMissing {
        friend bool operator==(const ToolsMissing&, const ToolsMissing&) = default;
    };
    // idevice_id could not be started or printed no identifier.
    struct NoDevice {
        friend bool operator==(const NoDevice&, const NoDevice&) = default;
    };
    using DetectionResult = std::variant<Devices, ToolsMissing, NoDevice>;

    explicit IOSDeviceManager(QStringList toolDirectories = IOSTools::defaultToolDirectories(),
                              std::chrono::milliseconds queryTimeLimit = std::chrono::minutes(2));

    // Never fails: every failure is folded into the result or into a field's fallback.
    DetectionResult detect() const;

private:
    // The tool's standard output as text (empty when it is not UTF-8), or nothing when it could not run.
    std::optional<QString> run(const QString& tool, const QStringList& arguments) const;
    IOSDevice info(const QString& udid) const;
    std::optional<QString> key(const QString& udid, const QString& key, const QString& domain = {}) const;

    QStringList m_toolDirectories;
    std::chrono::milliseconds m_queryTimeLimit;
};

} // namespace kelvora
