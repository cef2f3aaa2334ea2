/*
 * Works out where the running program lives and reads its property list. The path the system
 * reports for the executable goes through locationOfExecutable(), and readInfoDictionary() looks
 * for the property list in the resulting folder. Both results are kept in function statics, filled
 * on first use, and filling the dictionary calls location() first. identifierOfBundle() stands
 * apart: it reads the given bundle afresh on each call.
 */
#include "Platform/Bundle.h"

#include "Platform/PropertyList.h"

#include <QDir>
#include <QFile>

#include <limits.h>
#include <unistd.h>

#ifdef Q_OS_MACOS
#include <libproc.h>
#endif

namespace kelvora::Bundle {
namespace {

QString executablePath()
{
#ifdef Q_OS_MACOS
    char buffer[PROC_PIDPATHINFO_MAXSIZE];
    if (::proc_pidpath(::getpid(), buffer, sizeof buffer) > 0)
        return QFile::decodeName(buffer);
#else
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no NUL and cuts a long target without reporting it, so a result that fills the
    // whole buffer may be incomplete and counts as failure.
    if (length > 0 && length < static_cast<ssize_t>(sizeof buffer))
        return QFile::decodeName(QByteArray(buffer, length));
#endif
    return {};
}

} // namespace

QString locationOfExecutable(const QString& executable)
{
    // Dropping the last section removes the file name: "/Apps/X.app/Contents/MacOS/x" gives
    // "/Apps/X.app/Contents/MacOS", which is then cut to "/Apps/X.app". "/usr/bin/x" stays at
    // "/usr/bin", and "/x" leaves an empty folder, returned as "/".
    QString folder = QDir::cleanPath(executable).section(QLatin1Char('/'), 0, -2);
    const QLatin1String macOSFolder("/Contents/MacOS");
    if (folder.endsWith(macOSFolder)) {
        const QString bundle = folder.chopped(macOSFolder.size());
        if (bundle.endsWith(QLatin1String(".app")))
            return bundle;
    }
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

namespace {

std::optional<QVariant> compiledInInfo()
{
    QFile resource(QStringLiteral(":/kelvora/Info.plist"));
    if (!resource.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PropertyList::fromBytes(resource.readAll());
}

QVariantMap readInfoDictionary()
{
    std::optional<QVariant> info;
    if (location().endsWith(QLatin1String(".app")))
        info = PropertyList::readFile(location() + QStringLiteral("/Contents/Info.plist"));
    // Outside a bundle (a build folder, a Linux install) the program carries its own copy.
    if (!info || info->typeId() != QMetaType::QVariantMap)
        info = compiledInInfo();
    return info && info->typeId() == QMetaType::QVariantMap ? info->toMap() : QVariantMap();
}

} // namespace

QString location()
{
    // The fallback to the current folder is also fixed by the first call, so a later change of
    // folder does not move the location.
    static const QString cached = [] {
        const QString executable = executablePath();
        return executable.isEmpty() ? QDir::cleanPath(QDir::currentPath()) : locationOfExecutable(executable);
    }();
    return cached;
}

QVariantMap infoDictionary()
{
    static const QVariantMap cached = readInfoDictionary();
    return cached;
}

std::optional<QString> identifierOfBundle(const QString& bundlePath)
{
    // An empty path would otherwise turn into "/Contents/Info.plist" at the root.
    if (bundlePath.isEmpty())
        return std::nullopt;
    const auto info = PropertyList::readFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!info || info->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant identifier = info->toMap().value(QStringLiteral("CFBundleIdentifier"));
    if (identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    return identifier.toString();
}

} // namespace kelvora::Bundle
