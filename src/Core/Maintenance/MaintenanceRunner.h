#pragma once

#include "Core/Maintenance/MaintenanceTask.h"

#include "Platform/ChildProcess.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace kelvora {

inline size_t qHash(MaintenanceTask task, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(task), seed);
}

namespace MaintenanceRunner {

// The command ended with a status other than 0. description() is the command's own error text.
class RunError : public std::exception {
public:
    struct Failed {
        QString message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Case = std::variant<Failed>;

    explicit RunError(Case value);
    static RunError failed(QString message) { return RunError(Failed{std::move(message)}); }

    const Case& value() const { return m_value; }
    // The payload text exactly.
    QString description() const;
    QString errorDescription() const { return description(); }
    const char* what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const RunError& a, const RunError& b) { return a.m_value == b.m_value; }

private:
    Case m_value;
    std::string m_what;
};

// Runs the task's command through `scriptRunner` ("-e" and a "do shell script ... with administrator
// privileges" script; the system shows its own approval prompt). Call it on a thread with a running event
// loop (the GUI thread): it returns at once, holds no thread while the command runs, and the future
// finishes on that thread's event loop. Success when the command exits with status 0; otherwise the
// future's exception is RunError with the command's trimmed standard error ("Unknown error" when that is
// not UTF-8), or ProcessStartError, unchanged, when the script runner cannot be started. There is no time
// limit, and nothing is kept between calls; several runs may be in flight at once.
QFuture<void> run(MaintenanceTask task, QString scriptRunner = QStringLiteral("/usr/bin/osascript"));

} // namespace MaintenanceRunner

} // namespace kelvora
