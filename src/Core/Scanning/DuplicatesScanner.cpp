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
constexpr size_t chunkBytes = 256 * 1024;
constexpr qint64 pieceBytes = 16 * 1048576LL;

// One range of a candidate's content, hashed once by whichever thread claims it first.
struct Piece {
    enum : int { Idle, Queued, Running, Done };
    std::atomic<int> state{Idle};
    qint64 offset = 0;
    qint64 length = 0;
    // Compared with the same range of this file instead of hashed, when set.
    const struct Candidate* against = nullptr;
    // Written by the thread that ran it, read once its state is Done.
    std::optional<QString> digest;
    FileContent::Comparison comparison = FileContent::Comparison::Different;
    bool cancelled = false;
};

struct Candidate {
    QString url;
    FileSystem::FileStatus status; // as the walk saw it
    qint64 walkIndex = 0;
    Piece prefix;
    // Once another file of this length has the same prefix: the first file found with it (the
    // representative, which has no pieces of its own) and, for every other, the content after the prefix
    // in pieces, each compared byte for byte with the representative's. Made under Hashing's lock.
    Candidate* representative = nullptr;
    std::unique_ptr<Piece[]> rest;
    int restPieces = 0;
    // The content after the prefix hashed in pieces: for the files that differ from the representative,
    // which may still equal one another. Made by the scan's own thread.
    std::unique_ptr<Piece[]> hashed;
    int hashedPieces = 0;

    QByteArray nativePath() const { return QFile::encodeName(url); }
    // The digests of the hashed pieces, joined, or nothing when one could not be read.
    std::optional<QString> hashedDigest() const
    {
        QString joined;
        for (int i = 0; i < hashedPieces; ++i) {
            if (!hashed[i].digest)
                return std::nullopt;
            joined += *hashed[i].digest;
        }
        return joined;
    }
};

// Reads candidates on a few threads of the file walks' pool while the walk goes on. The prefix of every file
// that shares its length is read as soon as a second file of that length is met; the rest of a file only
// once another file of its length has the same prefix, compared with the first such file byte for byte.
// Which files are read depends on the files alone; the groups are the classes of equal content, whichever
// file was first, so the result is the one-thread finder's. A piece nobody has started is read by the
// thread that needs it, so waiting never depends on a free pool thread.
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
    // The representative of a candidate whose rest is compared (itself for the representative).
    Candidate* awaitRest(Candidate& candidate)
    {
        std::unique_lock lock(m_shared->mutex);
        const int pieces = candidate.restPieces;
        Candidate* representative = candidate.representative;
        lock.unlock();
        for (int i = 0; i < pieces; ++i)
            await(candidate, candidate.rest[i]);
        return representative;
    }

    // Hashes the content after the prefix, in pieces on the pool, for candidates that must be told apart.
    void hashRest(const std::vector<Candidate*>& candidates)
    {
        for (Candidate* c : candidates) {
            c->hashedPieces = cutIntoPieces(*c, c->hashed, nullptr);
            for (int i = 0; i < c->hashedPieces; ++i)
                enqueue(*c, c->hashed[i]);
        }
        for (Candidate* c : candidates)
            for (int i = 0; i < c->hashedPieces; ++i)
                await(*c, c->hashed[i]);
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
        Buffers buffer;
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
                claimAndRun(candidate, piece, m_ownBuffers);
            }
        }
        if (piece.cancelled)
            throw Cancelled();
    }

    // Each thread's read buffers, made when first needed.
    struct Buffers {
        std::vector<char> first, second;
        std::vector<char>& get(std::vector<char>& buffer)
        {
            if (buffer.empty())
                buffer.resize(chunkBytes);
            return buffer;
        }
    };

    void claimAndRun(Candidate& candidate, Piece& piece, Buffers& buffers)
    {
        int expected = Piece::Queued;
        if (!piece.state.compare_exchange_strong(expected, Piece::Running))
            return;
        if (piece.against) {
            piece.comparison = FileContent::compareRanges(
                piece.against->nativePath(), piece.against->status, candidate.nativePath(), candidate.status,
                piece.offset, piece.length, buffers.get(buffers.first), buffers.get(buffers.second), m_stop);
            piece.cancelled = piece.comparison == FileContent::Comparison::Cancelled;
        } else {
            ContentDigest digest;
            const auto outcome =
                FileContent::addToDigest(candidate.nativePath(), candidate.status, piece.offset, piece.length,
                                         digest, buffers.get(buffers.first), m_stop);
            piece.cancelled = outcome == FileContent::Outcome::Cancelled;
            if (outcome == FileContent::Outcome::Read && piece.length > 0) // an empty read gives no digest
                piece.digest = digest.hexText();
        }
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
        {
            std::lock_guard lock(m_shared->mutex);
            Candidate*& first = m_firstWithPrefix[{candidate.status.size, *candidate.prefix.digest}];
            if (!first) {
                first = &candidate;
                candidate.representative = &candidate;
                return;
            }
            candidate.representative = first;
            candidate.restPieces = cutIntoPieces(candidate, candidate.rest, first);
        }
        for (int i = 0; i < candidate.restPieces; ++i)
            enqueue(candidate, candidate.rest[i]);
    }

    int cutIntoPieces(const Candidate& candidate, std::unique_ptr<Piece[]>& pieces,
                      const Candidate* against) const
    {
        const qint64 restBytes = candidate.status.size - m_prefixBytes;
        const int count = int((restBytes + pieceBytes - 1) / pieceBytes);
        pieces = std::make_unique<Piece[]>(size_t(count));
        for (int i = 0; i < count; ++i) {
            pieces[i].offset = m_prefixBytes + i * pieceBytes;
            pieces[i].length = std::min(pieceBytes, candidate.status.size - pieces[i].offset);
            pieces[i].against = against;
        }
        return count;
    }

    std::shared_ptr<Shared> m_shared;
    const qint64 m_prefixBytes;
    const std::stop_token m_stop;
    QHash<QPair<qint64, QString>, Candidate*> m_firstWithPrefix; // guarded by m_shared->mutex
    Buffers m_ownBuffers;                                        // the scan thread's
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
            // Equal prefixes do not make equal files: every byte decides before anything is offered. Each
            // file was compared with the first one found with this prefix; the files that differ from it
            // (or all, when it changed) are told apart by their digests.
            Candidate* representative = nullptr;
            std::vector<Candidate*> equal;
            std::vector<Candidate*> others;
            bool representativeChanged = false;
            for (Candidate* candidate : members) {
                representative = hashing.awaitRest(*candidate);
                if (representative == candidate)
                    continue;
                bool same = true, dropped = false;
                for (int i = 0; i < candidate->restPieces; ++i) {
                    const auto comparison = candidate->rest[i].comparison;
                    representativeChanged |= comparison == FileContent::Comparison::FirstChanged;
                    dropped |= comparison == FileContent::Comparison::SecondChanged;
                    same &= comparison == FileContent::Comparison::Equal;
                }
                if (dropped)
                    continue;
                (same ? equal : others).push_back(candidate);
            }
            if (representativeChanged) {
                others.insert(others.end(), equal.begin(), equal.end()), equal.clear();
                std::erase(others, representative);
            } else if (!equal.empty()) {
                equal.push_back(representative);
                std::sort(equal.begin(), equal.end(),
                          [](const Candidate* a, const Candidate* b) { return a->walkIndex < b->walkIndex; });
                addGroup({equal.begin(), equal.end()}, length);
            }
            if (others.size() < 2)
                continue;
            std::sort(others.begin(), others.end(),
                      [](const Candidate* a, const Candidate* b) { return a->walkIndex < b->walkIndex; });
            hashing.hashRest(others);
            OrderedGroups<QString, const Candidate*> byContent;
            for (Candidate* candidate : others)
                if (auto rest = candidate->hashedDigest())
                    byContent[*rest].push_back(candidate);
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
