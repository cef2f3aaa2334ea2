#pragma once

// An open folder: one descriptor that closes itself, opened without following a link in its last
// component, and its entries read as the names' own bytes with their kinds. Every walk (the walker, the
// size walk, removal, listings) reads folders through this one type, so "never follow a link, never decode
// a name" is decided here once.

#include "Platform/FileSystem.h"

#include <QByteArray>
#include <QByteArrayView>

#include <iterator>
#include <optional>
#include <vector>

#include <dirent.h>

namespace kelvora {

class Directory final {
public:
    enum class Kind : quint8 { Regular, Folder, SymbolicLink, Other, Unknown };

    // One name of a listing, valid while the listing is unchanged. `name` is NUL-terminated, ready for the
    // *at() calls; it never holds "/" and is never "." or "..".
    struct Entry {
        const char* name = nullptr;
        qsizetype length = 0;
        Kind kind = Kind::Unknown;
        quint64 inode = 0; // as the listing gives it

        QByteArrayView bytes() const { return QByteArrayView(name, length); }
    };

    // The names of one folder in the file system's order, stored in one buffer: reusing a listing for the
    // next folder keeps its memory.
    class Listing final {
    public:
        qsizetype size() const { return qsizetype(m_records.size()); }
        bool isEmpty() const { return m_records.empty(); }
        Entry operator[](qsizetype index) const
        {
            const Record& record = m_records[size_t(index)];
            return Entry{m_names.constData() + record.offset, qsizetype(record.length), record.kind,
                         record.inode};
        }
        void clear()
        {
            m_names.clear();
            m_records.clear();
        }

        class Iterator final {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Entry;
            using difference_type = qsizetype;
            using pointer = void;
            using reference = Entry;

            Iterator() = default;
            Iterator(const Listing* listing, qsizetype index) : m_listing(listing), m_index(index) {}
            Entry operator*() const { return (*m_listing)[m_index]; }
            Iterator& operator++()
            {
                ++m_index;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator before = *this;
                ++m_index;
                return before;
            }
            bool operator==(const Iterator&) const = default;

        private:
            const Listing* m_listing = nullptr;
            qsizetype m_index = 0;
        };
        Iterator begin() const { return Iterator(this, 0); }
        Iterator end() const { return Iterator(this, size()); }

    private:
        friend class Directory;
        struct Record {
            qsizetype offset;
            quint32 length;
            Kind kind;
            quint64 inode;
        };
        void append(const char* name, size_t length, Kind kind, quint64 inode);

        QByteArray m_names; // every name followed by a NUL
        std::vector<Record> m_records;
    };

    Directory() = default;
    ~Directory();
    Directory(Directory&& other) noexcept;
    Directory& operator=(Directory&& other) noexcept;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // The folder at `nativePath`. Links in the path's leading components are followed as the kernel does;
    // the last component must be a folder itself, not a link to one, unless `links` says to follow it.
    // Paths longer than the system's limit are opened one component at a time, following no link below
    // the longest prefix that fits.
    static Directory open(const QByteArray& nativePath,
                          FileSystem::Links links = FileSystem::Links::DoNotFollow);
    // The folder named `name` directly inside the open folder `parentFd`, never following a link.
    static Directory openAt(int parentFd, const char* name);
    Directory openChild(const char* name) const { return openAt(m_fd, name); }

    bool isOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return isOpen(); }
    int fd() const { return m_fd; }
    // Gives up the descriptor to the caller, who closes it.
    int release();
    // The errno of the failed open or listing; 0 when none failed.
    int error() const { return m_error; }

    // The folder's own status, read from the descriptor.
    std::optional<FileSystem::FileStatus> status() const;
    // The status of an entry, never following a link.
    std::optional<FileSystem::FileStatus> statusAt(const char* name) const;

    // Reads every entry but "." and ".." into `listing` (which is emptied first). An entry whose kind the
    // file system does not give is looked up (Unknown when that fails; left out when it vanished). False
    // on a read error, with what was read so far in `listing` and the errno in error().
    bool read(Listing& listing);
    std::optional<Listing> read();

private:
    explicit Directory(int fd, int error) : m_fd(fd), m_error(error) {}
    void close();

    int m_fd = -1;
    int m_error = 0;
    DIR* m_stream = nullptr; // made on the first read; owns m_fd from then on
};

} // namespace kelvora
