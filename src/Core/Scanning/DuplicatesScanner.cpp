#include "Core/Scanning/DuplicatesScanner.h"

#include "Core/Scanning/HomeWalk.h"
#include "Platform/Paths.h"

#include <QFile>
#include <QHash>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kelvora {
namespace {

struct Candidate {
    QString url;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    quint64 device = 0;
    quint64 inode = 0;
};

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

const EVP_MD* sha256()
{
    // Fetched once: an implicit fetch on every initialisation costs more than hashing a small file.
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

QString hexText(const unsigned char* digest, unsigned int length)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex());
}

// Reads the candidates' content one file at a time through one bounded buffer.
class ContentReader final {
public:
    // The digest of the first `prefixBytes` bytes, or nothing when the file cannot be read, yields no bytes
    // or is no longer the file the walk saw. When the file is longer than the prefix, `rest` receives the
    // digest state after the prefix, so that the whole content can be verified without reading it again.
    std::optional<QString> prefixDigest(const Candidate& candidate, qint64 prefixBytes, DigestContext* rest)
    {
        const int fd = openSame(candidate);
        if (fd < 0)
            return std::nullopt;
        DigestContext context(EVP_MD_CTX_new());
        const qint64 wanted = std::min(candidate.size, prefixBytes);
        const bool ok = context && EVP_DigestInit_ex(context.get(), sha256(), nullptr) == 1 && wanted > 0 &&
                        hash(fd, context.get(), wanted);
        ::close(fd);
        if (!ok)
            return std::nullopt;
        if (rest && candidate.size > prefixBytes) {
            rest->reset(EVP_MD_CTX_new());
            if (!*rest || EVP_MD_CTX_copy_ex(rest->get(), context.get()) != 1)
                return std::nullopt;
        }
        return finish(context.get());
    }

    // The digest of the whole content, continuing from the state the prefix left.
    std::optional<QString> wholeDigest(const Candidate& candidate, qint64 prefixBytes,
                                       EVP_MD_CTX* afterPrefix)
    {
        const int fd = openSame(candidate);
        if (fd < 0)
            return std::nullopt;
        const bool ok = ::lseek(fd, prefixBytes, SEEK_SET) == prefixBytes &&
                        hash(fd, afterPrefix, candidate.size - prefixBytes);
        ::close(fd);
        if (!ok)
            return std::nullopt;
        return finish(afterPrefix);
    }

private:
    static constexpr qint64 bufferSize = 1 << 20;

    // Opens the file only if it still is the regular file of the walk's length: never a FIFO or device put in
    // its place (non-blocking, so not even opening one can hang), never through a link.
    static int openSame(const Candidate& candidate)
    {
        const QByteArray native = QFile::encodeName(candidate.url);
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        const auto status = FileSystem::statusOf(fd);
        if (!status || !status->isRegularFile() || status->device != candidate.device ||
            status->inode != candidate.inode || status->size != candidate.size || status->dataless) {
            ::close(fd);
            return -1;
        }
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        return fd;
    }

    // Hashes exactly `length` bytes from the current offset; a file that ends early has changed since the
    // walk and gives nothing.
    bool hash(int fd, EVP_MD_CTX* context, qint64 length)
    {
        if (m_buffer.empty())
            m_buffer.resize(size_t(bufferSize));
        while (length > 0) {
            const ssize_t got = ::read(fd, m_buffer.data(), size_t(std::min(length, bufferSize)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            if (EVP_DigestUpdate(context, m_buffer.data(), size_t(got)) != 1)
                return false;
            length -= got;
        }
        return true;
    }

    static std::optional<QString> finish(EVP_MD_CTX* context)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context, digest, &length) != 1)
            return std::nullopt;
        return hexText(digest, length);
    }

    std::vector<unsigned char> m_buffer;
};

// Lists of items keyed by a value, iterated in the order the keys first appeared.
template <typename Key, typename Value> class OrderedGroups {
public:
    void append(const Key& key, Value value)
    {
        auto it = m_index.constFind(key);
        if (it == m_index.constEnd()) {
            it = m_index.insert(key, m_groups.size());
            m_groups.push_back({key, {}});
        }
        m_groups[*it].second.push_back(std::move(value));
    }
    const std::vector<std::pair<Key, std::vector<Value>>>& groups() const { return m_groups; }

private:
    QHash<Key, size_t> m_index;
    std::vector<std::pair<Key, std::vector<Value>>> m_groups;
};

} // namespace

DuplicatesScanner::DuplicatesScanner() : root(Paths::home()) {}

DuplicatesScanner::DuplicatesScanner(QString root_) : root(std::move(root_)) {}

QList<ScanItem> DuplicatesScanner::scan(const ProgressCallback& progress, std::stop_token stop) const
{
    ScanProgress report;
    auto emitProgress = [&] {
        if (progress)
            progress(report);
    };

    // Walk: candidates by length, each list in walk order. Files whose content is not on this disk are
    // left out: reading them would download them.
    OrderedGroups<qint64, Candidate> bySize;
    HomeWalk::run(
        root, stop,
        [&](const QString& folder) {
            report.currentPath = folder;
            emitProgress();
        },
        [&](const FileWalker::Entry& entry, const FileSystem::FileStatus& status) {
            if (status.size < minimumFileSize || status.dataless)
                return;
            bySize.append(status.size, Candidate{entry.path(), status.size, status.modifiedNanoseconds,
                                                 status.device, status.inode});
        });

    QList<ScanItem> result;
    ContentReader reader;
    const qint64 prefixBytes = std::max<qint64>(hashPrefixBytes, 1);

    auto emitGroup = [&](std::vector<const Candidate*> group, qint64 length) {
        // Oldest first; equal dates keep walk order.
        std::stable_sort(group.begin(), group.end(),
                         [](const Candidate* a, const Candidate* b) { return a->modified < b->modified; });
        const QString originalName = group.front()->url.section(QLatin1Char('/'), -1);
        const QString label = originalName + QStringLiteral(" \u2014 ") + QString::number(group.size()) +
                              QStringLiteral(" copies, ") + formattedBytes(length) + QStringLiteral(" each");
        result.append(
            ScanItem(group.front()->url, originalName + QStringLiteral(" (original)"), label, length, false));
        for (size_t i = 1; i < group.size(); ++i) {
            result.append(ScanItem(group[i]->url, std::nullopt, label, length, true));
            ++report.itemsFound;
            report.bytesFound += length;
            emitProgress();
        }
    };

    for (const auto& [length, candidates] : bySize.groups()) {
        if (candidates.size() < 2)
            continue;
        throwIfCancelled(stop);
        OrderedGroups<QString, size_t> byPrefix;
        std::vector<DigestContext> rest(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            report.currentPath = candidates[i].url;
            emitProgress();
            if (auto digest = reader.prefixDigest(candidates[i], prefixBytes, &rest[i]))
                byPrefix.append(*digest, i);
        }
        for (const auto& [prefix, members] : byPrefix.groups()) {
            if (members.size() < 2)
                continue;
            if (length <= prefixBytes) {
                std::vector<const Candidate*> group;
                for (const size_t i : members)
                    group.push_back(&candidates[i]);
                emitGroup(std::move(group), length);
                continue;
            }
            // Equal prefixes do not make equal files: every byte decides before anything is offered.
            OrderedGroups<QString, const Candidate*> byContent;
            for (const size_t i : members) {
                if (auto digest = reader.wholeDigest(candidates[i], prefixBytes, rest[i].get()))
                    byContent.append(*digest, &candidates[i]);
            }
            for (const auto& [whole, group] : byContent.groups()) {
                if (group.size() >= 2)
                    emitGroup(group, length);
            }
        }
    }
    return result;
}

} // namespace kelvora
