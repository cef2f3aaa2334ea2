#pragma once

#include "Core/Scanning/InstalledApp.h"
#include "Core/Scanning/ScanModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace kelvora {

// Lists the applications at the top level of the application folders with their sizes and their
// leftovers in the user's Library, largest total first (equal totals in root order, then listing order).
// Blocking; runs off the GUI thread; holds no state between scans.
class AppInventoryScanner {
public:
    // "/Applications" and the user's own Applications folder.
    static QStringList defaultRoots();

    // `ownBundle` is never listed: by default the running program's bundle.
    explicit AppInventoryScanner(QStringList roots = defaultRoots(), QString ownBundle = defaultOwnBundle());

    // Progress is reported twice per application (before it is counted and after), with the application
    // count and the sum of bundle sizes so far. Throws Cancelled, checked before each application.
    QList<InstalledApp> scanApps(const ProgressCallback& progress, std::stop_token stop = {}) const;

private:
    static QString defaultOwnBundle();

    QStringList m_roots;
    QString m_ownBundle;
};

} // namespace kelvora
