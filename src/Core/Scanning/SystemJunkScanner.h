#pragma once

#include "Core/Scanning/ScanModel.h"

#include <QSet>
#include <QString>

#include <functional>

namespace kelvora {

// The scanner of the system junk module: measures the user's caches, logs, developer build products,
// simulator caches, temporary folder and Trash, and returns the findings biggest first (equal sizes in
// the order found). Caches of system and running applications, and build products while Xcode runs, are
// not pre-selected. Reads the running applications once per scan; writes nothing.
class SystemJunkScanner final : public JunkScanner {
public:
    // Gives the bundle identifiers of the running applications; called once at the start of each scan,
    // on the scan's thread.
    using RunningIdentifiers = std::function<QSet<QString>()>;

    // Uses the platform's running applications.
    SystemJunkScanner();
    explicit SystemJunkScanner(RunningIdentifiers runningIdentifiers);

    QList<ScanItem> scan(const ProgressCallback& progress, std::stop_token stop) const override;

    // Whether a folder of that name inside the caches folder may be pre-selected while the given
    // applications run.
    static bool mayPreselectCache(const QString& name, const QSet<QString>& runningIdentifiers);

private:
    RunningIdentifiers m_runningIdentifiers;
};

} // namespace kelvora
