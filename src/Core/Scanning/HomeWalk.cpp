#include "Core/Scanning/HomeWalk.h"

#include "Core/Scanning/ScanModel.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace kelvora::HomeWalk {
namespace {

constexpr qint64 sampleEvery = 512;

// The excluded names as the file system spells them: every one is ASCII, so a name read from disk is
// excluded exactly when its bytes are one of these, and no name needs decoding to be checked.
const QSet<QByteArray>& excludedNativeNames()
{
    static const QSet<QByteArray> names = [] {
        QSet<QByteArray> encoded;
        for (const QString& name : ScanExclusions::dependencyDirNames())
            encoded.insert(QFile::encodeName(name));
        return encoded;
    }();
    return names;
}

bool isInside(const QByteArray& path, const QByteArray& folder)
{
    return path == folder ||
           (path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

} // namespace

void run(const QString& root, const std::stop_token& stop, const SampleCallback& onSample,
         const FileCallback& onFile)
{
    // The pruned folder is always the home folder's Library, wherever the walk starts.
    const QByteArray library = QFile::encodeName(Paths::library());
    const QByteArray rootPath = QFile::encodeName(QDir::cleanPath(root));
    // Below a root inside the Library every entry is a descendant of it: each is counted and passed over.
    const bool rootInsideLibrary = isInside(rootPath, library);
    const QByteArray libraryName = library.mid(library.lastIndexOf('/') + 1);

    auto isLibrary = [&](const FileWalker::Entry& entry) {
        return rootInsideLibrary || (entry.name() == libraryName && entry.nativePath() == library);
    };

    FileWalker::Options options;
    options.skipHidden = true;
    options.skipPackageDescendants = true;
    // Every regular file needs its status, and the pool reads them with the folders it reads ahead.
    options.statInAdvance = true;
    options.readAhead = true;
    options.shouldDescend = [&](const FileWalker::Entry& entry) {
        if (isLibrary(entry))
            return false;
        const QByteArrayView name = entry.name();
        return !excludedNativeNames().contains(QByteArray::fromRawData(name.data(), name.size()));
    };
    FileWalker walker(QFile::decodeName(rootPath), std::move(options)); // cleaned, so paths compare
    if (!walker.isValid())
        return;

    qint64 counter = 0;
    while (const FileWalker::Entry* entry = walker.next()) {
        if (counter % sampleEvery == 0) {
            throwIfCancelled(stop);
            onSample(entry->folderPath());
        }
        ++counter;
        if (isLibrary(*entry) || !entry->mayBeRegularFile())
            continue; // folders are entered or pruned by the walker itself
        const auto& status = entry->status();
        if (status && status->isRegularFile() && entry->roundTrips())
            onFile(*entry, *status);
    }
}

} // namespace kelvora::HomeWalk
