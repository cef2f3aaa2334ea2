/*
 * Asks idevice_id for the identifiers of the connected devices, then queries ideviceinfo about
 * each of them, one value per process run. detect drives the sequence: info fills one record
 * through key, which builds the command line and hands it to run. A tool that is absent or gives
 * no usable run travels upwards as an empty optional, so a device that was listed keeps its place
 * in the result with fallback values. The methods share only the tool folders and the time limit,
 * which they read and never change.
 */
#include "Core/iOS/IOSDeviceManager.h"

#include <charconv>
#include <utility>

namespace kelvora {

namespace {

const QString kDiskUsageDomain = QStringLiteral("com.apple.disk_usage");

// The whole text as a signed 64-bit decimal: at most one sign, then ASCII digits only; anything else,
// or a value out of range, is 0.
qint64 byteCount(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return 0;
    // toLatin1 turns anything outside Latin-1 into '?', which is no digit either.
    const QByteArray bytes = text->toLatin1();
    const qsizetype digitsFrom = (bytes[0] == '+' || bytes[0] == '-') ? 1 : 0;
    // A sign alone, such as "+", has no digits and reads as 0.
    if (bytes.size() == digitsFrom)
        return 0;
    // Starts after the one permitted sign, so "+-5" stops here at the minus and gives 0.
    for (qsizetype i = digitsFrom; i < bytes.size(); ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return 0;
    }
    // from_chars takes a minus sign but no plus sign.
    const char* const begin = bytes.constData() + (bytes[0] == '+' ? 1 : 0);
    qint64 value = 0;
    const auto [end, error] = std::from_chars(begin, bytes.constData() + bytes.size(), value);
    // Digits alone can still overflow: "9223372036854775808" is one above the qint64 maximum and
    // ends here as 0.
    if (error != std::errc() || end != bytes.constData() + bytes.size())
        return 0;
    return value;
}

} // namespace

IOSDeviceManager::IOSDeviceManager(QStringList toolDirectories, std::chrono::milliseconds queryTimeLimit)
    : m_toolDirectories(std::move(toolDirectories)), m_queryTimeLimit(queryTimeLimit)
{
}

std::optional<QString> IOSDeviceManager::run(const QString& tool, const QStringList& arguments) const
{
    ChildProcess::Options options;
    options.program = tool;
    options.arguments = arguments;
    options.standardOutput = ChildProcess::Output::Capture;
    options.standardError = ChildProcess::Output::Discard;
    options.timeLimit = m_queryTimeLimit;
    try {
        // The exit status is never examined: a tool that fails prints nothing useful anyway.
        return ChildProcess::decodeUtf8(IOSTools::run(options).standardOutput).value_or(QString());
    } catch (const ProcessStartError&) {
        // IOSTools::run throws the same exception for a timeout and for too much output, so those
        // runs also end as nothing, not as partial text.
        return std::nullopt;
    }
}

std::optional<QString> IOSDeviceManager::key(const QString& udid, const QString& key,
                                             const QString& domain) const
{
    const std::optional<QString> tool = IOSTools::toolPath(QStringLiteral("ideviceinfo"), m_toolDirectories);
    if (!tool)
        return std::nullopt;
    QStringList arguments{QStringLiteral("-u"), udid, QStringLiteral("-k"), key};
    if (!domain.isEmpty())
        arguments << QStringLiteral("-q") << domain;
    const std::optional<QString> output = run(*tool, arguments);
    if (!output)
        return std::nullopt;
    // The trim matters to byteCount, which would turn "64000000000\n" into 0 because of the line
    // break.
    return output->trimmed();
}

IOSDevice IOSDeviceManager::info(const QString& udid) const
{
    IOSDevice device;
    device.udid = udid;
    // The fallback replaces only a missing result; a run that printed nothing leaves an empty
    // string.
    device.name = key(udid, QStringLiteral("DeviceName")).value_or(QStringLiteral("iOS Device"));
    device.productVersion = key(udid, QStringLiteral("ProductVersion")).value_or(QStringLiteral("?"));
    device.totalBytes = byteCount(key(udid, QStringLiteral("TotalDiskCapacity"), kDiskUsageDomain));
    device.freeBytes = byteCount(key(udid, QStringLiteral("TotalDataAvailable"), kDiskUsageDomain));
    return device;
}

IOSDeviceManager::DetectionResult IOSDeviceManager::detect() const
{
    const std::optional<QString> tool = IOSTools::toolPath(QStringLiteral("idevice_id"), m_toolDirectories);
    if (!tool)
        return ToolsMissing{};
    const std::optional<QString> output = run(*tool, {QStringLiteral("-l")});
    if (!output)
        return NoDevice{};
    const QStringList identifiers = output->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (identifiers.isEmpty())
        return NoDevice{};
    Devices found;
    // The queries add up: with two devices there can be 1 + 2 * 4 = 9 runs, each with its own time
    // limit.
    for (const QString& udid : identifiers)
        found.devices.append(info(udid));
    return found;
}

} // namespace kelvora
