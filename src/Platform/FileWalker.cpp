#include "Platform/FileWalker.h"

#include "Platform/FileWalkerInternals.h"

#include "Platform/BackgroundPool.h"

#include <QFile>

#include <algorithm>

namespace kelvora {

using FileSystem::FileStatus;

namespace {

// Folders on the way down keep their descriptor for stats and for opening their children; beyond this many
// the shallowest are closed, and reopened through ".." of their child when the walk comes back up to them.
constexpr int maxOpenFolders = 48;

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Folder kinds that the Finder shows as one file. Deleting a file inside one of them corrupts it (a disk
// image's bands, a library's originals, a project's media), so none is ever entered. Matched in any letter
// case.
// clang-format off
constexpr const char* packageExtensions[] = {
    // applications, their parts and system extensions
    "app", "appex", "bundle", "component", "framework", "kext", "mdimporter", "plugin", "prefPane",
    "qlgenerator", "saver", "service", "xpc", "wdgt", "menu", "action", "workflow", "scptd", "osax",
    "aaxplugin", "vst", "vst3", "clap", "driver", "dext", "systemextension", "colorPicker", "slideSaver",
    "ibplugin", "xcplugin", "mpkg", "pkg",
    // libraries of the media applications
    "photoslibrary", "photolibrary", "migratedphotolibrary", "aplibrary", "musiclibrary", "tvlibrary",
    "imovielibrary", "theater", "fcpbundle", "fcpxmld", "logicx", "band", "lrdata", "lrlibrary",
    // documents saved as folders
    "rtfd", "pages", "numbers", "key", "graffle", "scriv", "oo3", "download", "textbundle", "bbprojectd",
    // developer documents and products
    "xcodeproj", "xcworkspace", "playground", "xcarchive", "dSYM", "docarchive", "mlmodelc", "xcdatamodeld",
    // disk images and virtual machines
    "sparsebundle", "backupbundle", "pvm", "vmwarevm", "utm",
};
// clang-format on

} // namespace

bool FileWalker::isPackageName(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot + 1 == name.size())
        return false;
    const QByteArrayView extension = name.sliced(dot + 1);
    for (const char* candidate : packageExtensions)
        if (equalsIgnoringAsciiCase(extension, QByteArrayView(candidate)))
            return true;
    return false;
}

// ---- Entry

QByteArrayView FileWalker::Entry::name() const
{
    return m_folder->name(m_index);
}

QByteArray FileWalker::Entry::nativePath() const
{
    return m_folder->childPath(m_index);
}

QString FileWalker::Entry::path() const
{
    return QFile::decodeName(nativePath());
}

QString FileWalker::Entry::folderPath() const
{
    return QFile::decodeName(m_folder->path().toByteArray());
}

bool FileWalker::Entry::roundTrips() const
{
    if (!m_folder->pathRoundTrips)
        return false;
    const QByteArrayView n = name();
    const bool ascii =
        std::all_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii || FileSystem::roundTrips(n.toByteArray());
}

bool FileWalker::Entry::isDirectory() const
{
    const Directory::Kind kind = m_folder->kind(m_index);
    if (kind == Directory::Kind::Folder)
        return true;
    if (kind != Directory::Kind::Unknown)
        return false;
    const auto& st = status();
    return st && st->isDirectory();
}

bool FileWalker::Entry::mayBeRegularFile() const
{
    const Directory::Kind kind = m_folder->kind(m_index);
    return kind == Directory::Kind::Regular || kind == Directory::Kind::Unknown;
}

const std::optional<FileStatus>& FileWalker::Entry::status() const
{
    return m_folder->statusOf(m_index);
}

int FileWalker::Entry::depth() const
{
    return m_folder->depth;
}

// ---- Walker

struct FileWalker::State {
    Options options;
    std::vector<std::unique_ptr<Folder>> stack;
    QByteArray pathBuffer; // the deepest folder's path; every folder's is a leading part of it
    Entry current;
    bool haveCurrent = false;
    bool skipCurrent = false;
    bool valid = false;
    int openFolders = 0;
    std::shared_ptr<ReadAheadControl> readAhead; // only when reading ahead

    int folderDescriptor(Folder& folder);
    std::shared_ptr<ReadAheadJob> takeJob(Folder& parent, quint32 index);
    void closeShallowest(const Folder* keep);
    void adopt(std::unique_ptr<Folder> folder, QByteArrayView name);
    void pop();
    bool wantsToEnter(const Entry& entry) const;
    void enter(const Entry& entry);
};

QByteArrayView FileWalker::Folder::path() const
{
    if (!state)
        return ownPath;
    return QByteArrayView(state->pathBuffer).first(pathLength);
}

const std::optional<FileStatus>& FileWalker::Folder::statusOf(quint32 index)
{
    Slot& slot = slots[index];
    if (!slot.statRead && state) { // a listing read ahead has only what it read in advance until adopted
        slot.statRead = true;
        const int dirFd = state->folderDescriptor(*this);
        if (dirFd >= 0)
            slot.status = FileSystem::statusAt(dirFd, cName(index));
    }
    return slot.status;
}

int FileWalker::State::folderDescriptor(Folder& folder)
{
    if (folder.directory || folder.reopenFailed)
        return folder.directory.fd();
    // Closed to bound the open descriptors and not reached again through its child (whose own descriptor
    // was gone too): open it by path, and make sure it is the folder that was listed.
    Directory reopened = Directory::open(folder.path().toByteArray());
    const auto st = reopened.status();
    if (!st || st->device != folder.device || st->inode != folder.inode) {
        folder.reopenFailed = true;
        return -1;
    }
    folder.directory = std::move(reopened);
    ++openFolders;
    closeShallowest(&folder);
    return folder.directory.fd();
}

void FileWalker::State::closeShallowest(const Folder* keep)
{
    if (openFolders <= maxOpenFolders)
        return;
    // The root stays open: it may be a link, which reopening would refuse.
    for (size_t i = 1; i < stack.size(); ++i) {
        Folder& other = *stack[i];
        if (&other != keep && other.directory) {
            other.directory = Directory();
            --openFolders;
            return;
        }
    }
}

void FileWalker::State::adopt(std::unique_ptr<Folder> folder, QByteArrayView name)
{
    if (!stack.empty()) {
        if (!pathBuffer.endsWith('/'))
            pathBuffer.append('/');
        pathBuffer.append(name);
    }
    folder->state = this;
    folder->pathLength = pathBuffer.size();
    folder->ownPath = QByteArray();
    if (folder->directory)
        ++openFolders;
    stack.push_back(std::move(folder));
    closeShallowest(stack.back().get());
    if (readAhead && !stack.back()->planned)
        readAhead->plan(readAhead, *stack.back());
}

void FileWalker::State::pop()
{
    std::unique_ptr<Folder> folder = std::move(stack.back());
    stack.pop_back();
    if (folder->directory)
        --openFolders;
    if (stack.empty())
        return;
    Folder& parent = *stack.back();
    pathBuffer.truncate(parent.pathLength);
    if (parent.directory || parent.reopenFailed || !folder->directory)
        return;
    // Back up to a folder whose descriptor was closed: reach it from the child, in one step whatever the
    // depth, and make sure it is still the folder that was listed.
    Directory up = Directory::openAt(folder->directory.fd(), "..");
    const auto st = up.status();
    if (st && st->device == parent.device && st->inode == parent.inode) {
        parent.directory = std::move(up);
        ++openFolders;
    } else {
        parent.reopenFailed = true;
    }
}

std::shared_ptr<FileWalker::ReadAheadJob> FileWalker::State::takeJob(Folder& parent, quint32 index)
{
    const auto at = std::lower_bound(parent.candidates.begin(), parent.candidates.end(), index);
    if (at == parent.candidates.end() || *at != index)
        return nullptr;
    const size_t position = size_t(at - parent.candidates.begin());
    if (position >= parent.jobs.size() || !parent.jobs[position])
        return nullptr;
    return std::move(parent.jobs[position]);
}

bool FileWalker::State::wantsToEnter(const Entry& entry) const
{
    const Folder& folder = *entry.m_folder;
    if (folder.plannedEvery && folder.kind(entry.m_index) == Directory::Kind::Folder) // decided already
        return std::binary_search(folder.candidates.begin(), folder.candidates.end(), entry.m_index);
    if (!entry.isDirectory())
        return false;
    if (options.skipPackageDescendants && entry.m_folder->isPackage(entry.m_index))
        return false;
    return !options.shouldDescend || options.shouldDescend(entry);
}

void FileWalker::State::enter(const Entry& entry)
{
    Folder& parent = *entry.m_folder;
    const QByteArrayView name = parent.name(entry.m_index);
    if (auto job = readAhead ? takeJob(parent, entry.m_index) : nullptr) {
        int expected = ReadAheadJob::Queued;
        if (!job->phase.compare_exchange_strong(expected, ReadAheadJob::Taken)) {
            // Being read, or read: wait on the job's own phase, no lock taken.
            for (int phase = job->phase.load(); phase != ReadAheadJob::Done; phase = job->phase.load())
                job->phase.wait(phase);
            std::unique_ptr<Folder> folder = job->take();
            // Workers that stopped at the budget start again once half of it is free, not for every
            // folder taken: starting one costs the walk a wake-up.
            if (readAhead->inFlight.load() <= readAheadBudget / 2)
                readAhead->wake(readAhead);
            if (folder) {
                adopt(std::move(folder), name);
                return;
            }
        }
        // Not started yet, or not readable by path (a mount point, a swapped folder): read it here.
    }
    const int parentFd = folderDescriptor(parent);
    if (parentFd < 0)
        return;
    Directory dir = Directory::openAt(parentFd, parent.cName(entry.m_index));
    if (!dir)
        return; // unreadable or vanished: passed over
    auto folder = std::make_unique<Folder>();
    folder->pathRoundTrips = entry.roundTrips();
    folder->depth = parent.depth + 1;
    if (readAhead && parent.readsAhead()) { // its place in the walk's order, as long as it is needed
        folder->order = parent.order;
        folder->order.push_back(entry.m_index);
    }
    if (!folder->read(dir, options.statInAdvance, options.skipHidden))
        return;
    folder->directory = std::move(dir);
    adopt(std::move(folder), name);
}

FileWalker::FileWalker(const QString& root) : FileWalker(root, Options{}) {}

FileWalker::FileWalker(const QString& root, Options options) : m_state(std::make_unique<State>())
{
    m_state->options = std::move(options);
    QByteArray native = QFile::encodeName(root);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    if (native.isEmpty())
        return;
    // The root was named on purpose, so a link there is followed; nothing below it ever is.
    Directory dir = Directory::open(native, FileSystem::Links::Follow);
    if (!dir)
        return;
    auto folder = std::make_unique<Folder>();
    folder->pathRoundTrips = FileSystem::roundTrips(native);
    if (!folder->read(dir, m_state->options.statInAdvance, m_state->options.skipHidden))
        return;
    folder->directory = std::move(dir);
    m_state->valid = true;
    if (m_state->options.readAhead) {
        auto control = std::make_shared<ReadAheadControl>();
        control->skipHidden = m_state->options.skipHidden;
        control->skipPackageDescendants = m_state->options.skipPackageDescendants;
        control->statInAdvance = m_state->options.statInAdvance;
        control->shouldDescend = m_state->options.shouldDescend;
        control->maxWorkers = FileSystem::backgroundThreadCount();
        m_state->readAhead = std::move(control);
    }
    m_state->pathBuffer = native;
    m_state->adopt(std::move(folder), {});
}

FileWalker::~FileWalker()
{
    if (!m_state)
        return;
    // Jobs still reading end without calling the filter again; those not started never will.
    if (auto control = std::move(m_state->readAhead))
        control->stop();
    while (!m_state->stack.empty())
        m_state->stack.pop_back(); // deepest first
}

bool FileWalker::isValid() const
{
    return m_state->valid;
}

void FileWalker::skipDescendants()
{
    m_state->skipCurrent = true;
}

const FileWalker::Entry* FileWalker::next()
{
    State& s = *m_state;
    if (s.haveCurrent && !s.skipCurrent && s.wantsToEnter(s.current))
        s.enter(s.current);
    s.haveCurrent = false;
    s.skipCurrent = false;
    while (!s.stack.empty()) {
        Folder& top = *s.stack.back();
        if (top.next >= top.listing.size()) {
            s.pop();
            continue;
        }
        s.current.m_folder = &top;
        s.current.m_index = static_cast<quint32>(top.next++);
        if (s.options.skipHidden && top.isHidden(s.current.m_index))
            continue;
        s.haveCurrent = true;
        return &s.current;
    }
    return nullptr;
}

} // namespace kelvora
