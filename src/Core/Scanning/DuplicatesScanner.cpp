#include "Core/Scanning/DuplicatesScanner.h"

#include "Core/Scanning/HomeWalk.h"
#include "Platform/BackgroundPool.h"
#include "Platform/ContentDigest.h"
#include "Platform/FileContent.h"
#include "Platform/Paths.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvora {
namespace {

// Pieces hashed at the same time, the size of each read, and the size of the pieces a file's rest is cut
// into, so that a large pair is read by several threads at once while memory stays a few buffers whatever
// the files' sizes.
constexpr int hashingThreads = 6;
constexpr size_t chunkBytes = 512 * 1024;
constexpr qint64 pieceBytes = 16 * 1048576LL;

// One range of a candidate's content, hashed once by whichever thread claims it first.
struct Piece {
    enum : int { Idle, Queued, Running, Done };
    std::atomic<int> state{Idle};
    qint64 offset = 0;
    qint64 length = 0;
    // Written by the thread that ran it, read once its state is Done.
    std::optional<QString> digest;
    bool cancelled = false;
};

struct Candidate {
    QString url;
    FileSystem::FileStatus status; // as the walk saw it
    qint64 walkIndex = 0;
    Piece prefix;
    // The content after the prefix, in pieces; made (under Hashing's lock) once another file of this length
    // has the same prefix, before that is known to the scan.
    std::unique_ptr<Piece[]> rest;
    int restPieces = 0;

    QByteArray nativePath() const { return QFile::encodeName(url); }
    // The digests of the pieces after the prefix, joined, or nothing when one could not be read.
    std::optional<QString> restDigest() const
    {
        QString joined;
        for (int i = 0; i < restPieces; ++i) {
            if (!rest[i].digest)
                return std::nullopt;
            joined += *rest[i].digest;
        }
        return joined;
    }
};

// Reads candidates on a few threads of the file walks' pool while the walk goes on. The prefix of every file
// that shares its length is read as soon as a second file of that length is met; the rest of a file only
// once another file of its length has the same prefix. What is read depends on the files alone, never on
// timing, so the result is the one-thread finder's. A piece nobody has started is read by the thread that
// needs it, so waiting never depends on a free pool thread.
class Hashing final {
public:
    Hashing(qint64 prefixBytes, std::stop_token stop)
        : m_shared(std::make_shared<Shared>()), m_prefixBytes(prefixBytes), m_stop(std::move(stop))
    {
    }

    ~Hashing()
    {
        // Queued pieces are given up; running ones end at their next chunk, as the stop token says.
        std::unique_lock lock(m_shared->mutex);
        m_shared->queue.clear();
        m_shared->abandoned = true;
        m_shared->idle.wait(lock, [&] { return m_shared->running == 0; });
    }

    void requestPrefix(Candidate& candidate)
    {
        candidate.prefix.length = std::min(candidate.status.size, m_prefixBytes);
        enqueue(candidate, candidate.prefix);
    }

    // Throw Cancelled when a stop came while the file was being read.
    void awaitPrefix(Candidate& candidate) { await(candidate, candidate.prefix); }
    void awaitRest(Candidate& candidate)
    {
        std::unique_lock lock(m_shared->mutex);
        const int pieces = candidate.restPieces;
        lock.unlock();
        for (int i = 0; i < pieces; ++i)
            await(candidate, candidate.rest[i]);
    }

private:
    struct Job {
        Candidate* candidate;
        Piece* piece;
    };
    struct Shared {
        std::mutex mutex;
        std::condition_variable idle;
        std::deque<Job> queue;
        int workers = 0; // pool tasks started and not yet ended
        int running = 0; // jobs being run by pool tasks
        bool abandoned = false;
    };

    void enqueue(Candidate& candidate, Piece& piece)
    {
        int expected = Piece::Idle;
        if (!piece.state.compare_exchange_strong(expected, Piece::Queued))
            return;
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_back(Job{&candidate, &piece});
        if (m_shared->workers < hashingThreads) {
            ++m_shared->workers;
            FileSystem::runInBackground([self = this, shared = m_shared] { work(self, shared); });
        }
    }

    // A pool task: runs queued jobs until none is left. It holds the shared part, so that it may start
    // after the scan has ended; it never touches `self` or the candidates once the queue was abandoned.
    static void work(Hashing* self, const std::shared_ptr<Shared>& shared)
    {
        std::vector<char> buffer(chunkBytes);
        std::unique_lock lock(shared->mutex);
        while (!shared->abandoned && !shared->queue.empty()) {
            const Job job = shared->queue.front();
            shared->queue.pop_front();
            ++shared->running;
            lock.unlock();
            self->claimAndRun(*job.candidate, *job.piece, buffer);
            lock.lock();
            if (--shared->running == 0 && shared->abandoned)
                shared->idle.notify_all();
        }
        --shared->workers;
    }

    void await(Candidate& candidate, Piece& piece)
    {
        for (;;) {
            const int state = piece.state.load();
            if (state == Piece::Done)
                break;
            if (state == Piece::Running) {
                piece.state.wait(Piece::Running);
                continue;
            }
            int expected = state;
            if (piece.state.compare_exchange_strong(expected, Piece::Queued)) {
                if (m_ownBuffer.empty())
                    m_ownBuffer.resize(chunkBytes);
                claimAndRun(candidate, piece, m_ownBuffer);
            }
        }
        if (piece.cancelled)
            throw Cancelled();
    }

    void claimAndRun(Candidate& candidate, Piece& piece, std::vector<char>& buffer)
    {
        int expected = Piece::Queued;
        if (!piece.state.compare_exchange_strong(expected, Piece::Running))
            return;
        ContentDigest digest;
        const auto outcome = FileContent::addToDigest(candidate.nativePath(), candidate.status, piece.offset,
                                                      piece.length, digest, buffer, m_stop);
        piece.cancelled = outcome == FileContent::Outcome::Cancelled;
        if (outcome == FileContent::Outcome::Read && piece.length > 0) // an empty read gives no digest
            piece.digest = digest.hexText();
        if (&piece == &candidate.prefix)
            prefixRead(candidate);
        piece.state.store(Piece::Done);
        piece.state.notify_all();
    }

    // A second file of this length with this prefix: both are read to their end.
    void prefixRead(Candidate& candidate)
    {
        if (!candidate.prefix.digest || candidate.status.size <= m_prefixBytes)
            return;
        Candidate* other = nullptr;
        {
            std::lock_guard lock(m_shared->mutex);
            Candidate*& first = m_firstWithPrefix[{candidate.status.size, *candidate.prefix.digest}];
            if (!first) {
                first = &candidate;
                return;
            }
            other = first->rest ? nullptr : first;
            if (other)
                cutIntoPieces(*other);
            cutIntoPieces(candidate);
        }
        for (Candidate* c : {other, &candidate})
            for (int i = 0; c && i < c->restPieces; ++i)
                enqueue(*c, c->rest[i]);
    }

    void cutIntoPieces(Candidate& candidate) const
    {
        const qint64 restBytes = candidate.status.size - m_prefixBytes;
        candidate.restPieces = int((restBytes + pieceBytes - 1) / pieceBytes);
        candidate.rest = std::make_unique<Piece[]>(size_t(candidate.restPieces));
        for (int i = 0; i < candidate.restPieces; ++i) {
            candidate.rest[i].offset = m_prefixBytes + i * pieceBytes;
            candidate.rest[i].length = std::min(pieceBytes, candidate.status.size - candidate.rest[i].offset);
        }
    }

    std::shared_ptr<Shared> m_shared;
    const qint64 m_prefixBytes;
    const std::stop_token m_stop;
    QHash<QPair<qint64, QString>, Candidate*> m_firstWithPrefix; // guarded by m_shared->mutex
    std::vector<char> m_ownBuffer;                               // the scan thread's
};

// Lists of items keyed by a value, iterated in the order the keys first appeared.
template <typename Key, typename Value> class OrderedGroups {
public:
    std::vector<Value>& operator[](const Key& key)
    {
        auto it = m_index.constFind(key);
        if (it == m_index.constEnd()) {
            it = m_index.insert(key, m_groups.size());
            m_groups.push_back({key, {}});
        }
        return m_groups[*it].second;
    }
    const std::vector<std::pair<Key, std::vector<Value>>>& groups() const { return m_groups; }

private:
    QHash<Key, size_t> m_index;
    std::vector<std::pair<Key, std::vector<Value>>> m_groups;
};

struct Group {
    std::vector<const Candidate*> members; // original first, then oldest to newest
    qint64 length = 0;
    qint64 firstMet = 0; // the walk position of the member met first

    qint64 saving() const { return length * qint64(members.size() - 1); }
    QString originalName() const { return members.front()->url.section(QLatin1Char('/'), -1); }
    QString label() const
    {
        return originalName() + QStringLiteral(" \u2014 ") + QString::number(members.size()) +
               QStringLiteral(" copies, ") + formattedBytes(length) + QStringLiteral(" each");
    }
};

// Each group's own section: a label that two groups would share gets the exact length, and a number
// when even that repeats; a label no other group has stays as it is.
QStringList uniqueLabels(const std::vector<Group>& groups)
{
    QStringList labels;
    QHash<QString, int> uses;
    for (const Group& group : groups)
        ++uses[labels.emplace_back(group.label())];
    QSet<QString> taken;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (uses.value(labels[i]) > 1)
            labels[i] += QStringLiteral(" (%1 bytes)").arg(groups[size_t(i)].length);
        const QString qualified = labels[i];
        for (int number = 2; taken.contains(labels[i]); ++number)
            labels[i] = qualified + QStringLiteral(" #%1").arg(number);
        taken.insert(labels[i]);
    }
    return labels;
}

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
    const qint64 prefixBytes = std::max<qint64>(hashPrefixBytes, 1);
    std::deque<Candidate> candidates; // never moved: the hashing threads point into it
    Hashing hashing(prefixBytes, stop);

    // Walk: candidates by length, each list in walk order; prefixes are read as soon as a length is shared.
    // Files whose content is not on this disk are left out: reading them would download them. Two names of
    // one file are one candidate: removing one would free nothing.
    OrderedGroups<qint64, Candidate*> bySize;
    QSet<QPair<quint64, quint64>> linkedFiles;
    qint64 walked = 0;
    HomeWalk::run(
        root, stop,
        [&](const QString& folder) {
            report.currentPath = folder;
            emitProgress();
        },
        [&](const FileWalker::Entry& entry, const FileSystem::FileStatus& status) {
            ++walked;
            if (status.size < minimumFileSize || status.dataless)
                return;
            if (status.linkCount > 1) {
                const QPair<quint64, quint64> identity{status.device, status.inode};
                if (linkedFiles.contains(identity))
                    return;
                linkedFiles.insert(identity);
            }
            Candidate& candidate = candidates.emplace_back();
            candidate.url = entry.path();
            candidate.status = status;
            candidate.walkIndex = walked;
            std::vector<Candidate*>& sameLength = bySize[status.size];
            sameLength.push_back(&candidate);
            if (sameLength.size() == 2)
                hashing.requestPrefix(*sameLength.front());
            if (sameLength.size() >= 2)
                hashing.requestPrefix(candidate);
        });

    std::vector<Group> groups;
    auto addGroup = [&](std::vector<const Candidate*> members, qint64 length) {
        // Anything that moved since it was read is left out: what was hashed may no longer be what is there.
        std::erase_if(members, [](const Candidate* c) {
            const auto now = FileContent::status(c->nativePath());
            return !now || !FileContent::sameFile(*now, c->status);
        });
        if (members.size() < 2)
            return;
        // Oldest first; equal dates keep walk order.
        std::stable_sort(members.begin(), members.end(), [](const Candidate* a, const Candidate* b) {
            return a->status.modifiedNanoseconds < b->status.modifiedNanoseconds;
        });
        Group group{std::move(members), length, 0};
        group.firstMet = (*std::min_element(group.members.begin(), group.members.end(),
                                            [](const Candidate* a, const Candidate* b) {
                                                return a->walkIndex < b->walkIndex;
                                            }))
                             ->walkIndex;
        for (size_t i = 1; i < group.members.size(); ++i) {
            ++report.itemsFound;
            report.bytesFound += length;
            emitProgress();
        }
        groups.push_back(std::move(group));
    };

    for (const auto& [length, sameLength] : bySize.groups()) {
        if (sameLength.size() < 2)
            continue;
        throwIfCancelled(stop);
        OrderedGroups<QString, Candidate*> byPrefix;
        for (Candidate* candidate : sameLength) {
            report.currentPath = candidate->url;
            emitProgress();
            hashing.awaitPrefix(*candidate);
            if (candidate->prefix.digest)
                byPrefix[*candidate->prefix.digest].push_back(candidate);
        }
        for (const auto& [prefix, members] : byPrefix.groups()) {
            if (members.size() < 2)
                continue;
            if (length <= prefixBytes) {
                addGroup({members.begin(), members.end()}, length);
                continue;
            }
            // Equal prefixes do not make equal files: every byte decides before anything is offered.
            OrderedGroups<QString, const Candidate*> byContent;
            for (Candidate* candidate : members) {
                hashing.awaitRest(*candidate);
                if (auto rest = candidate->restDigest())
                    byContent[*rest].push_back(candidate);
            }
            for (const auto& [whole, group] : byContent.groups())
                if (group.size() >= 2)
                    addGroup(group, length);
        }
    }

    // The groups that free the most come first; equal savings keep the order in which the walk met them.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.saving() != b.saving() ? a.saving() > b.saving() : a.firstMet < b.firstMet;
    });
    const QStringList labels = uniqueLabels(groups);
    QList<ScanItem> result;
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        const QString& label = labels[qsizetype(g)];
        result.append(ScanItem(group.members.front()->url,
                               group.originalName() + QStringLiteral(" (original)"), label, group.length,
                               false));
        for (size_t i = 1; i < group.members.size(); ++i)
            result.append(ScanItem(group.members[i]->url, std::nullopt, label, group.length, true));
    }
    return result;
}

} // namespace kelvora
