/*
 * Builds fixture files below the HOME folder that the test main set up. The helpers resolve their
 * relative path through path(), and those that create a file or link make its parent folders
 * first, so a test can name a deep path directly. A failed open, link or resize is recorded as a
 * test failure, yet the path is still returned.
 */
#include "support/TempHome.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace kelvora::test {

void TempHome::SetUp()
{
    m_home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    // A fatal failure in SetUp keeps the test body from running, so no fixture is written into a
    // home outside the root.
    ASSERT_TRUE(m_home.startsWith(testRoot())) << "HOME must lie inside the test root";
}

QString TempHome::path(const QString& relative) const
{
    return relative.isEmpty() ? m_home : m_home + QLatin1Char('/') + relative;
}

QString TempHome::makeDir(const QString& relative) const
{
    const QString p = path(relative);
    EXPECT_TRUE(QDir().mkpath(p)) << p.toStdString();
    return p;
}

QString TempHome::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
    f.write(content);
    return p;
}

QString TempHome::writeFile(const QString& relative, qint64 size, char fill) const
{
    return writeFile(relative, QByteArray(static_cast<qsizetype>(size), fill));
}

QString TempHome::makeSparseFile(const QString& relative, qint64 length) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    const QByteArray native = QFile::encodeName(p);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        // Growing an empty file this way sets its length without writing data, so length and
        // allocated size differ.
        EXPECT_EQ(::ftruncate(fd, length), 0);
        ::close(fd);
    }
    return p;
}

QString TempHome::makeSymlink(const QString& relative, const QString& target) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()), 0);
    return p;
}

void TempHome::setModificationTime(const QString& relative, qint64 secondsSinceEpoch) const
{
    const QByteArray native = QFile::encodeName(path(relative));
    struct timeval times[2] = {{static_cast<time_t>(secondsSinceEpoch), 0},
                               {static_cast<time_t>(secondsSinceEpoch), 0}};
    // lutimes changes a symbolic link itself; utimes would follow it and change the target.
    EXPECT_EQ(::lutimes(native.constData(), times), 0);
}

qint64 TempHome::allocatedSize(const QString& absolutePath)
{
    struct stat st {};
    // lstat measures a link itself, not its target. A path that cannot be read counts as 0, the
    // same as a file without blocks.
    if (::lstat(QFile::encodeName(absolutePath).constData(), &st) != 0)
        return 0;
    return static_cast<qint64>(st.st_blocks) * 512;
}

QString makeScratchDir(const QString& name)
{
    const QString p = testRoot() + QStringLiteral("/scratch/") + name;
    QDir().mkpath(p);
    return p;
}

} // namespace kelvora::test
