#include "Platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

namespace kelvora {

ProcessStartError::ProcessStartError(QString program, QString description)
    : m_program(std::move(program)), m_description(std::move(description)),
      m_what((m_program + QStringLiteral(": ") + m_description).toStdString())
{
}

namespace ChildProcess {

namespace {

// QProcess looks a bare name up in PATH; a program here is always a path, so a bare name means a file in
// the current folder, as it would for execve.
QString programPath(const QString& program)
{
    if (program.isEmpty() || program.contains(QLatin1Char('/')))
        return program;
    return QFileInfo(program).absoluteFilePath();
}

void configure(QProcess& process, const Options& options)
{
    process.setProgram(programPath(options.program));
    process.setArguments(options.arguments);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);

    const bool inheritOut = options.standardOutput == Output::Inherit;
    const bool inheritErr = options.standardError == Output::Inherit;
    if (inheritOut && inheritErr)
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    else if (inheritOut)
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    else if (inheritErr)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        process.setProcessChannelMode(QProcess::SeparateChannels);
    // Discarded output goes straight to the null device: nothing to drain, nothing to buffer.
    if (options.standardOutput == Output::Discard)
        process.setStandardOutputFile(QProcess::nullDevice());
    if (options.standardError == Output::Discard)
        process.setStandardErrorFile(QProcess::nullDevice());

    switch (options.input) {
    case Input::Closed:
        process.setStandardInputFile(QProcess::nullDevice());
        break;
    case Input::Inherit:
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        break;
    case Input::Bytes:
        break;
    }
}

// Queued by QProcess until the child runs; the pipe is closed once everything is written.
void feedInput(QProcess& process, const Options& options)
{
    if (options.input != Input::Bytes)
        return;
    if (!options.standardInput.isEmpty())
        process.write(options.standardInput);
    process.closeWriteChannel();
}

Result collect(QProcess& process, const Options& options, bool timedOut)
{
    Result result;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? 0 : process.exitCode();
    result.timedOut = timedOut;
    if (options.standardOutput == Output::Capture)
        result.standardOutput = process.readAllStandardOutput();
    if (options.standardError == Output::Capture)
        result.standardError = process.readAllStandardError();
    return result;
}

// Owns one asynchronous child. Lives on the calling thread, as a child of the caller's context when given,
// so that destroying the context kills the child without calling back.
class AsyncRun final : public QObject {
public:
    AsyncRun(Options options, QObject* context, std::function<void(Result)> finished,
             std::function<void(ProcessStartError)> failedToStart)
        : QObject(context), m_options(std::move(options)), m_finished(std::move(finished)),
          m_failedToStart(std::move(failedToStart))
    {
        configure(m_process, m_options);
        // Both notices are connected before the start, so a child that fails or ends at once is still seen.
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                failStart();
        });
        connect(&m_process, &QProcess::finished, this, [this] { finish(); });
    }

    ~AsyncRun() override
    {
        QObject::disconnect(&m_process, nullptr, this, nullptr);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

    void begin()
    {
        m_process.start(QIODevice::ReadWrite);
        if (m_done)
            return;
        feedInput(m_process, m_options);
        if (m_options.timeLimit) {
            QTimer::singleShot(*m_options.timeLimit, this, [this] {
                if (m_done || m_process.state() == QProcess::NotRunning)
                    return;
                m_timedOut = true;
                m_process.kill();
            });
        }
    }

private:
    void failStart()
    {
        if (m_done)
            return;
        m_done = true;
        ProcessStartError error(m_options.program, m_process.errorString());
        // QProcess may report some failures from inside start(); callers are promised a later call.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                auto callback = std::move(m_failedToStart);
                deleteLater();
                if (callback)
                    callback(error);
            },
            Qt::QueuedConnection);
    }

    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        Result result = collect(m_process, m_options, m_timedOut);
        auto callback = std::move(m_finished);
        deleteLater();
        if (callback)
            callback(std::move(result));
    }

    Options m_options;
    std::function<void(Result)> m_finished;
    std::function<void(ProcessStartError)> m_failedToStart;
    QProcess m_process;
    bool m_done = false;
    bool m_timedOut = false;
};

} // namespace

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

Result run(const Options& options)
{
    QProcess process;
    configure(process, options);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        throw ProcessStartError(options.program, process.errorString());
    feedInput(process, options);
    // waitForFinished writes the queued input and drains both pipes as they become ready; it is called in
    // short slices so that what the child prints is taken out and counted as it comes.
    const QDeadlineTimer deadline = options.timeLimit ? QDeadlineTimer(options.timeLimit->count())
                                                      : QDeadlineTimer(QDeadlineTimer::Forever);
    QByteArray output;
    QByteArray errors;
    bool timedOut = false;
    bool exceeded = false;
    for (;;) {
        constexpr qint64 sliceMilliseconds = 20;
        const bool ended = process.waitForFinished(
            int(deadline.isForever() ? sliceMilliseconds
                                     : std::min(sliceMilliseconds, deadline.remainingTime())));
        if (options.standardOutput == Output::Capture)
            output += process.readAllStandardOutput();
        if (options.standardError == Output::Capture)
            errors += process.readAllStandardError();
        if (ended || process.state() == QProcess::NotRunning)
            break;
        exceeded = output.size() + errors.size() > options.outputLimit;
        timedOut = !exceeded && deadline.hasExpired();
        if (exceeded || timedOut) {
            process.kill();
            process.waitForFinished(-1);
            break;
        }
    }
    Result result = collect(process, options, timedOut);
    result.outputLimitExceeded = exceeded || output.size() + errors.size() > options.outputLimit;
    result.standardOutput = output + result.standardOutput;
    result.standardError = errors + result.standardError;
    if (result.outputLimitExceeded) {
        // Only the allowed amount is kept.
        result.standardOutput.truncate(options.outputLimit);
        result.standardError.truncate(
            std::max<qint64>(0, options.outputLimit - result.standardOutput.size()));
    }
    return result;
}

void start(const Options& options, QObject* context, std::function<void(Result)> finished,
           std::function<void(ProcessStartError)> failedToStart)
{
    auto* run = new AsyncRun(options, context, std::move(finished), std::move(failedToStart));
    run->begin();
}

} // namespace ChildProcess

} // namespace kelvora
