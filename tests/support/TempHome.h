#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace kelvora::test {

// Fills the test's own home folder (HOME, made by the test main) with fixture files and folders.
// Paths given to the helpers are relative to the home folder; every helper returns the absolute path.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override;

    QString home() const { return m_home; }
    QString path(const QString& relative) const;

    QString makeDir(const QString& relative) const;
    QString writeFile(const QString& relative, const QByteArray& content = "x") const;
    QString writeFile(const QString& relative, qint64 size, char fill) const;
    // A file of the given logical length with no data blocks (a hole from start to end).
    QString makeSparseFile(const QString& relative, qint64 length) const;
    QString makeSymlink(const QString& relative, const QString& target) const;
    void setModificationTime(const QString& relative, qint64 secondsSinceEpoch) const;

    // Allocated size as the file system reports it (st_blocks x 512), never a guessed block size.
    static qint64 allocatedSize(const QString& absolutePath);

private:
    QString m_home;
};

// Creates and returns a fresh folder inside the test root, outside the home folder.
QString makeScratchDir(const QString& name);

} // namespace kelvora::test
