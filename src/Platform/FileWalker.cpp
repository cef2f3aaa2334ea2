#include "Platform/FileWalker.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace kelvora {

using FileSystem::FileStatus;

namespace {

// Folders on the way down keep their descriptor for stats and for opening their children; beyond this many
// the shallowest are closed and reopened by path when the walk comes back up to them.
constexpr int maxOpenFolders = 48;

constexpr int childFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

} // namespace

bool FileWalker::isPackageName(QByteArrayView name)
{
    static constexpr std::array<const char*, 17> extensions{
        "app",          "bundle",   "framework",   "plugin",      "kext",       "appex",
        "xpc",          "prefPane", "qlgenerator", "mdimporter",  "saver",      "photoslibrary",
        "musiclibrary", "rtfd",     "xcodeproj",   "xcworkspace", "playground",
    };
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot + 1 == name.size())
        return false;
    const QByteArrayView extension = name.sliced(dot + 1);
    for (const char* candidate : extensions)
        if (equalsIgnoringAsciiCase(extension, QByteArrayView(candidate)))
            return true;
    return false;
}

// ---- Folder: one listing on the way down

struct FileWalker::Folder {
    struct Slot {
        quint32 nameOffset = 0;
        quint8 type = DT_UNKNOWN;
        bool statRead = false;
        std::optional<FileStatus> status;
    };

    State* state = nullptr;
    QByteArray path; // native, absolute, no trailing "/" (except the root "/")
    bool pathRoundTrips = true;
    int depth = 0;
    int fd = -1;
    bool reopenFailed = false;
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray names; // every name followed by a NUL
    std::vector<Slot> slots;
    size_t next = 0;

    QByteArrayView name(quint32 index) const
    {
        const char* start = names.constData() + slots[index].nameOffset;
        return QByteArrayView(start, qsizetype(std::strlen(start)));
    }

    QByteArray childPath(quint32 index) const
    {
        const QByteArrayView child = name(index);
        QByteArray result;
        result.reserve(path.size() + 1 + child.size());
        result.append(path);
        if (!path.endsWith('/'))
            result.append('/');
        result.append(child);
        return result;
    }

    bool isHidden(quint32 index)
    {
        if (FileSystem::isHiddenName(name(index).toByteArray()))
            return true;
#ifdef Q_OS_MACOS
        const auto& st = statusOf(index);
        return st && st->hiddenFlag;
#else
        return false;
#endif
    }

    const std::optional<FileStatus>& statusOf(quint32 index);

    // One readdir pass over the open folder `dirFd` (which stays open). Statuses are read now when asked to,
    // except for folders the listing already names as such and for hidden names that will be skipped.
    bool read(int dirFd, bool statInAdvance, bool skipHidden)
    {
        const auto own = FileSystem::statusOf(dirFd);
        if (!own)
            return false;
        device = own->device;
        inode = own->inode;
        const int listingFd = ::dup(dirFd);
        if (listingFd < 0)
            return false;
        DIR* dir = ::fdopendir(listingFd);
        if (!dir) {
            ::close(listingFd);
            return false;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const char* n = entry->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            Slot slot;
            slot.nameOffset = quint32(names.size());
#if defined(_DIRENT_HAVE_D_TYPE) || defined(Q_OS_DARWIN) // glibc says so; the BSDs always have it
            slot.type = entry->d_type;
#endif
            names.append(n, qsizetype(std::strlen(n)) + 1);
            slots.push_back(std::move(slot));
        }
        ::closedir(dir);
        if (statInAdvance) {
            for (quint32 i = 0; i < slots.size(); ++i) {
                Slot& slot = slots[i];
#ifndef Q_OS_MACOS
                if (skipHidden && names.at(slot.nameOffset) == '.')
                    continue;
#else
                Q_UNUSED(skipHidden)
#endif
                if (slot.type == DT_DIR)
                    continue;
                slot.statRead = true;
                slot.status = FileSystem::statusAt(dirFd, names.constData() + slot.nameOffset);
            }
        }
        return true;
    }
};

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
    return QFile::decodeName(m_folder->path);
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
    const Folder::Slot& slot = m_folder->slots[m_index];
    if (slot.type == DT_DIR)
        return true;
    if (slot.type != DT_UNKNOWN)
        return false;
    const auto& st = status();
    return st && st->isDirectory();
}

bool FileWalker::Entry::mayBeRegularFile() const
{
    const quint8 type = m_folder->slots[m_index].type;
    return type == DT_REG || type == DT_UNKNOWN;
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
    Entry current;
    bool haveCurrent = false;
    bool skipCurrent = false;
    bool valid = false;
    int openFolders = 0;

    int folderDescriptor(Folder& folder);
    void closeShallowest(const Folder* keep);
    void adopt(std::unique_ptr<Folder> folder);
    void pop();
    bool wantsToEnter(const Entry& entry) const;
    void enter(const Entry& entry);
};

const std::optional<FileStatus>& FileWalker::Folder::statusOf(quint32 index)
{
    Slot& slot = slots[index];
    if (!slot.statRead) {
        slot.statRead = true;
        const int dirFd = state->folderDescriptor(*this);
        if (dirFd >= 0)
            slot.status = FileSystem::statusAt(dirFd, names.constData() + slot.nameOffset);
    }
    return slot.status;
}

int FileWalker::State::folderDescriptor(Folder& folder)
{
    if (folder.fd >= 0 || folder.reopenFailed)
        return folder.fd;
    // Closed to bound the open descriptors: open it again, and make sure it is the same folder that was
    // listed, not something that took its name since.
    const int fd = FileSystem::openFolder(folder.path);
    const auto st = fd >= 0 ? FileSystem::statusOf(fd) : std::nullopt;
    if (!st || st->device != folder.device || st->inode != folder.inode) {
        if (fd >= 0)
            ::close(fd);
        folder.reopenFailed = true;
        return -1;
    }
    folder.fd = fd;
    ++openFolders;
    closeShallowest(&folder);
    return fd;
}

void FileWalker::State::closeShallowest(const Folder* keep)
{
    if (openFolders <= maxOpenFolders)
        return;
    // The root stays open: it may be a link, which reopening by path would refuse.
    for (size_t i = 1; i < stack.size(); ++i) {
        Folder& other = *stack[i];
        if (&other != keep && other.fd >= 0) {
            ::close(other.fd);
            other.fd = -1;
            --openFolders;
            return;
        }
    }
}

void FileWalker::State::adopt(std::unique_ptr<Folder> folder)
{
    folder->state = this;
    if (folder->fd >= 0)
        ++openFolders;
    stack.push_back(std::move(folder));
    closeShallowest(stack.back().get());
}

void FileWalker::State::pop()
{
    Folder& folder = *stack.back();
    if (folder.fd >= 0) {
        ::close(folder.fd);
        --openFolders;
    }
    stack.pop_back();
}

bool FileWalker::State::wantsToEnter(const Entry& entry) const
{
    if (!entry.isDirectory())
        return false;
    if (options.skipPackageDescendants && isPackageName(entry.name()))
        return false;
    return !options.shouldDescend || options.shouldDescend(entry);
}

void FileWalker::State::enter(const Entry& entry)
{
    Folder& parent = *entry.m_folder;
    const int parentFd = folderDescriptor(parent);
    if (parentFd < 0)
        return;
    const int fd = ::openat(parentFd, parent.name(entry.m_index).data(), childFlags);
    if (fd < 0)
        return; // unreadable or vanished: passed over
    auto folder = std::make_unique<Folder>();
    folder->path = parent.childPath(entry.m_index);
    folder->pathRoundTrips = entry.roundTrips();
    folder->depth = parent.depth + 1;
    if (!folder->read(fd, options.statInAdvance, options.skipHidden)) {
        ::close(fd);
        return;
    }
    folder->fd = fd;
    adopt(std::move(folder));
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
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    auto folder = std::make_unique<Folder>();
    folder->path = native;
    folder->pathRoundTrips = FileSystem::roundTrips(native);
    if (!folder->read(fd, m_state->options.statInAdvance, m_state->options.skipHidden)) {
        ::close(fd);
        return;
    }
    folder->fd = fd;
    m_state->valid = true;
    m_state->adopt(std::move(folder));
}

FileWalker::~FileWalker()
{
    if (!m_state)
        return;
    while (!m_state->stack.empty())
        m_state->pop();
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
        if (top.next >= top.slots.size()) {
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
