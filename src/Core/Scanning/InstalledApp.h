#pragma once

#include "Core/Scanning/ScanModel.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kelvora {

// One installed application with the leftovers it keeps in the user's Library. Identified by `id`, made
// fresh on construction; equality covers all six fields, so two scans never give equal values.
struct InstalledApp {
    QUuid id;
    QString url;
    QString name;
    std::optional<QString> bundleID;
    qint64 sizeInBytes = 0;
    QList<ScanItem> leftovers;

    InstalledApp(QString appUrl, QString appName, std::optional<QString> appBundleID, qint64 appSize,
                 QList<ScanItem> appLeftovers);

    // The bundle's size plus every leftover's, summed on each call.
    qint64 totalSize() const;

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

size_t qHash(const InstalledApp& app, size_t seed = 0) noexcept;

} // namespace kelvora
