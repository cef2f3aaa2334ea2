#include "Core/Maintenance/MaintenanceRunner.h"

#include <QPromise>

#include <memory>

namespace kelvora::MaintenanceRunner {

namespace {

// The command line goes in unchanged: none of the fixed commands holds a double quote or a backslash.
QString script(MaintenanceTask task)
{
    return QStringLiteral("do shell script \"") + shellCommand(task) +
           QStringLiteral("\" with administrator privileges");
}

QString failureText(const QByteArray& standardError)
{
    return ChildProcess::decodeUtf8(standardError).value_or(QStringLiteral("Unknown error")).trimmed();
}

} // namespace

RunError::RunError(Case value) : m_value(std::move(value)), m_what(description().toStdString()) {}

QString RunError::description() const
{
    return std::get<Failed>(m_value).message;
}

QFuture<void> run(MaintenanceTask task, QString scriptRunner)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();

    ChildProcess::Options options;
    options.program = std::move(scriptRunner);
    options.arguments = {QStringLiteral("-e"), script(task)};
    // Only standard error is read; the child shares this program's standard input and output.
    options.input = ChildProcess::Input::Inherit;
    options.standardOutput = ChildProcess::Output::Inherit;
    options.standardError = ChildProcess::Output::Capture;

    ChildProcess::start(
        options, nullptr,
        [promise](ChildProcess::Result result) {
            if (result.crashed || result.exitCode != 0)
                promise->setException(
                    std::make_exception_ptr(RunError::failed(failureText(result.standardError))));
            promise->finish();
        },
        [promise](ProcessStartError error) {
            promise->setException(std::make_exception_ptr(std::move(error)));
            promise->finish();
        });
    return future;
}

} // namespace kelvora::MaintenanceRunner
