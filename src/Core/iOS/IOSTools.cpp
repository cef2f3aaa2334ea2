/*
 * Finds the command line tools by checking a fixed list of folders, and runs them so that a
 * cut-off run surfaces as an exception. Callers look a tool up first and pass the path on as the
 * program to run. Nothing is kept between calls.
 */
#include "Core/iOS/IOSTools.h"

#include "Platform/FileSystem.h"

#include <QFileInfo>

namespace kelvora::IOSTools {

QStringList defaultToolDirectories()
{
    return {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin")};
}

std::optional<QString> toolPath(const QString& name, const QStringList& toolDirectories)
{
    // The earlier folder wins when several hold the tool; an empty list finds nothing.
    for (const QString& folder : toolDirectories) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (FileSystem::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

ChildProcess::Result run(const ChildProcess::Options& options)
{
    ChildProcess::Result result = ChildProcess::run(options);
    if (result.timedOut)
        throw ProcessStartError(options.program, QFileInfo(options.program).fileName() +
                                                     QStringLiteral(" did not answer in time"));
    // Thrown so that callers never parse truncated output as a complete answer.
    if (result.outputLimitExceeded) {
        constexpr qint64 mebibyte = 1024 * 1024;
        // A limit of 8388608 reads "8 MiB", while 1500000 is no whole multiple and reads "1500000
        // bytes".
        const QString limit = options.outputLimit % mebibyte == 0
                                  ? QStringLiteral("%1 MiB").arg(options.outputLimit / mebibyte)
                                  : QStringLiteral("%1 bytes").arg(options.outputLimit);
        throw ProcessStartError(options.program,
                                QFileInfo(options.program).fileName() +
                                    QStringLiteral(" printed more than %1 and was stopped").arg(limit));
    }
    // The exit status is not checked here, so callers that care must test the result themselves.
    return result;
}

} // namespace kelvora::IOSTools
