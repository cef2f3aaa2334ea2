/*
 * Infers the grant by trying to list folders the system guards, since success there proves access,
 * and hands the matching settings link to a replaceable opener kept for the life of the process.
 */
#include "Core/FullDiskAccess.h"

#include "Platform/FileSystem.h"
#include "Platform/Paths.h"

namespace kelvora::FullDiskAccess {
namespace {

UrlOpener& installedOpener()
{
    static UrlOpener opener;
    return opener;
}

} // namespace

QStringList probeFolders()
{
    const QString home = Paths::home();
    return {home + QStringLiteral("/Library/Safari"),
            home + QStringLiteral("/Library/Application Support/com.apple.TCC")};
}

bool isGranted()
{
    const QStringList probes = probeFolders();
    bool protectedItemSeen = false;
    for (const QString& probe : probes) {
        if (!FileSystem::exists(probe))
            continue;
        if (FileSystem::listDirectory(probe, false))
            return true;
        // One refusal does not settle the answer, because the next probe may still be listed. With
        // the first folder absent and the second refused, the result is false.
        protectedItemSeen = true;
    }
    return !protectedItemSeen;
}

QUrl settingsUrl()
{
    return QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
}

void setUrlOpener(UrlOpener opener)
{
    installedOpener() = std::move(opener);
}

void openSettings()
{
    if (const UrlOpener& opener = installedOpener())
        opener(settingsUrl());
}

} // namespace kelvora::FullDiskAccess
