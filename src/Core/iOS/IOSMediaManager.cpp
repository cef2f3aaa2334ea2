#include "Core/iOS/IOSMediaManager.h"

#include "Core/iOS/IOSTools.h"
#include "Core/Scanning/ScanModel.h"
#include "Platform/ChildProcess.h"
#include "Platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora {
namespace {

const QString kTool = QStringLiteral("afcclient");

// A device path can be sent only if it survives the tool's command reader unchanged: the reader keeps
// only printable ASCII, and a line break would end the command early.
bool isSendable(const QString& devicePath)
{
    if (devicePath.isEmpty())
        return false;
    for (const QChar c : devicePath)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// One argument for the tool's command reader: quoted, so white space stays inside it and the line never
// ends in white space; both quotation marks and the backslash escaped, because the reader does not tell
// the two quotation marks apart. Only for sendable text.
QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Foundation's whitespace set: the Unicode space separators and the tab, but no line breaks.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// One line of the tool's output without the prompt that may stand before it (text ending in "> ").
QString withoutPrompt(QStringView line)
{
    const QLatin1StringView marker("> ");
    QString piece = trimmedBlanks(line);
    if (const qsizetype at = piece.lastIndexOf(marker); at >= 0)
        piece = trimmedBlanks(QStringView(piece).sliced(at + marker.size()));
    return piece;
}

// The entry names in the tool's output: one a line, possibly after a prompt ending in "> ", folders with
// a trailing "/"; error reports begin with "Error" or hold ": ".
QStringList parseNames(const QString& output)
{
    QStringList names;
    for (const QStringView line : QStringView(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString piece = withoutPrompt(line);
        if (piece.startsWith(QLatin1String("Error")) || piece.contains(QLatin1String(": ")))
            continue;
        if (piece.endsWith(QLatin1Char('/')))
            piece.chop(1);
        // Checked without the folder mark, so that "./", "../" and "/" can never name an entry: "/DCIM/.."
        // taken as a camera-roll folder would list (and offer to delete) what lies above it.
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            continue;
        names.append(piece);
    }
    return names;
}

// What the tool printed; output that is not valid UTF-8 reads as no text.
QString outputText(const ChildProcess::Result& run)
{
    return ChildProcess::decodeUtf8(run.standardOutput).value_or(QString());
}

// Whether the tool said it could not do what it was asked (its errors go to standard output, after the
// prompt when there is one).
bool reportsError(const QString& output)
{
    for (const QStringView line : QStringView(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (withoutPrompt(line).startsWith(QLatin1String("Error")))
            return true;
    return false;
}

// The path without its last component, as Foundation's deletingLastPathComponent gives it.
QString parentPath(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return p.left(slash);
}

// A name that can only be a direct child of the destination folder.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// The Finder's names for a copy: "IMG_0001.HEIC", then "IMG_0001 2.HEIC", "IMG_0001 3.HEIC", ...
QString candidateName(const QString& name, int number)
{
    if (number == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" %1").arg(number);
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

bool existsNoFollow(const QByteArray& nativePath)
{
    struct stat st {};
    return ::lstat(nativePath.constData(), &st) == 0;
}

// Renames without ever replacing an existing entry. Returns 0 or an errno value.
int renameExclusive(const QByteArray& from, const QByteArray& to)
{
#if defined(Q_OS_MACOS)
    if (::renamex_np(from.constData(), to.constData(), RENAME_EXCL) == 0)
        return 0;
    return errno;
#else
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without exclusive rename: a hard link fails on an existing name just as well.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
#endif
}

} // namespace

bool IOSMediaFile::isVideo() const
{
    // Foundation's pathExtension: the text after the last "." of the last component, if that dot is not
    // the component's first character.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || name.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    return extension == QLatin1String("mov") || extension == QLatin1String("mp4") ||
           extension == QLatin1String("m4v");
}

size_t qHash(const IOSMediaFile& file, size_t seed) noexcept
{
    return qHashMulti(seed, file.path, file.name);
}

IOSMediaManager::MediaError::MediaError(Case value) : m_value(std::move(value))
{
    m_what = description().toStdString();
}

QString IOSMediaManager::MediaError::description() const
{
    if (const auto* failed = std::get_if<AfcFailed>(&m_value))
        return failed->message;
    return QStringLiteral("afcclient not found \u2014 install libimobiledevice");
}

IOSMediaManager::IOSMediaManager(QStringList toolDirectories, std::chrono::milliseconds listTimeLimit,
                                 std::chrono::milliseconds deleteTimeLimit,
                                 std::chrono::milliseconds exportTimeLimit)
    : m_toolDirectories(std::move(toolDirectories)), m_listTimeLimit(listTimeLimit),
      m_deleteTimeLimit(deleteTimeLimit), m_exportTimeLimit(exportTimeLimit)
{
}

ChildProcess::Result IOSMediaManager::runAFC(const QStringList& commands, const QString& udid,
                                             std::chrono::milliseconds timeLimit,
                                             const QString& workingDirectory) const
{
    const std::optional<QString> tool = IOSTools::toolPath(kTool, m_toolDirectories);
    if (!tool)
        throw MediaError::toolMissing();

    QByteArray script;
    for (const QString& command : commands)
        script += command.toUtf8() + '\n';
    script += "quit\n";

    ChildProcess::Options options;
    options.program = *tool;
    options.arguments = {QStringLiteral("-u"), udid};
    options.input = ChildProcess::Input::Bytes;
    options.standardInput = script;
    options.standardOutput = ChildProcess::Output::Capture;
    options.standardError = ChildProcess::Output::Discard;
    options.workingDirectory = workingDirectory;
    options.timeLimit = timeLimit;
    return IOSTools::run(options);
}

QStringList IOSMediaManager::listNames(const QString& folder, const QString& udid,
                                       std::chrono::milliseconds timeLimit) const
{
    // A folder that cannot be named safely counts as empty.
    if (!isSendable(folder))
        return {};
    return parseNames(outputText(runAFC({QStringLiteral("ls ") + quoted(folder)}, udid, timeLimit)));
}

QList<IOSMediaFolder> IOSMediaManager::listMedia(const QString& udid, std::stop_token stop) const
{
    QList<IOSMediaFolder> folders;
    for (const QString& name : listNames(QStringLiteral("/DCIM"), udid, m_listTimeLimit)) {
        if (name.endsWith(QLatin1String(".plist")))
            continue;
        throwIfCancelled(stop);
        IOSMediaFolder folder{QStringLiteral("/DCIM/") + name, name, {}};
        for (const QString& entry : listNames(folder.path, udid, m_listTimeLimit))
            folder.files.append(IOSMediaFile{folder.path + QLatin1Char('/') + entry, entry});
        if (!folder.files.isEmpty())
            folders.append(std::move(folder));
    }
    return folders;
}

QStringList IOSMediaManager::deleteFiles(const QStringList& paths, const QString& udid) const
{
    QStringList removals;
    for (const QString& path : paths)
        if (isSendable(path))
            removals.append(QStringLiteral("rm ") + quoted(path));
    if (!removals.isEmpty())
        runAFC(removals, udid, m_deleteTimeLimit);

    QStringList parents;
    for (const QString& path : paths)
        if (const QString parent = parentPath(path); !parents.contains(parent))
            parents.append(parent);

    QStringList remaining;
    for (const QString& parent : parents) {
        // Compared as the tool's bytes: a name that is not valid UTF-8 must not hide the others.
        QSet<QByteArray> present;
        bool listed = false;
        // A verification listing that failed (device gone, folder unreadable) proves nothing: its paths
        // count as still present rather than as deleted.
        bool verified = false;
        const auto listParent = [&] {
            listed = true;
            if (!isSendable(parent))
                return;
            const ChildProcess::Result run =
                runAFC({QStringLiteral("ls ") + quoted(parent)}, udid, m_listTimeLimit);
            // Latin-1 keeps every byte as one character; what the parsing looks for is ASCII.
            const QString output = QString::fromLatin1(run.standardOutput);
            verified = run.succeeded() && !reportsError(output);
            const QByteArray prefix = (parent + QLatin1Char('/')).toUtf8();
            for (const QString& name : parseNames(output))
                present.insert(prefix + name.toLatin1());
        };
        for (const QString& path : paths) {
            if (parentPath(path) != parent)
                continue;
            // A path that was never sent is still there; only sent ones need the folder listed.
            if (!isSendable(path)) {
                remaining.append(path);
                continue;
            }
            if (!listed)
                listParent();
            if (!verified || present.contains(path.toUtf8()))
                remaining.append(path);
        }
    }
    return remaining;
}

void IOSMediaManager::exportFile(const IOSMediaFile& file, const QString& udid,
                                 const QString& destinationFolder) const
{
    if (!IOSTools::toolPath(kTool, m_toolDirectories))
        throw MediaError::toolMissing();
    const MediaError failed = MediaError::afcFailed(QStringLiteral("Export failed for ") + file.name);
    if (!isPlainFileName(file.name) || !isSendable(file.path))
        throw failed;
    const QString folder = QDir(destinationFolder).absolutePath();
    // The tool runs inside the destination; without that folder there is simply no copy, which is a
    // failed export rather than a tool that could not be started.
    if (!FileSystem::isDirectory(folder, FileSystem::Links::Follow))
        throw failed;

    // The tool writes a fresh ASCII name of ours in the destination (its working folder), so the local side
    // never depends on what its command reader can carry; the copy then takes its real name.
    const QString staging =
        QStringLiteral(".kelvora-export-%1.part").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QByteArray stagingPath = QFile::encodeName(folder + QLatin1Char('/') + staging);
    ChildProcess::Result run;
    try {
        run = runAFC({QStringLiteral("get ") + quoted(file.path) + QLatin1Char(' ') + quoted(staging)}, udid,
                     m_exportTimeLimit, folder);
    } catch (...) {
        ::unlink(stagingPath.constData()); // a partial copy of a killed run
        throw;
    }
    struct stat st {};
    if (::lstat(stagingPath.constData(), &st) != 0)
        throw failed;
    // A copy the tool reported as failed may be cut short; the device keeps no trash, so a user who
    // trusts it and deletes the original would lose the file.
    if (!S_ISREG(st.st_mode) || !run.succeeded() || reportsError(outputText(run))) {
        ::unlink(stagingPath.constData());
        throw failed;
    }

    for (int number = 1; number < 10000; ++number) {
        const QByteArray target =
            QFile::encodeName(folder + QLatin1Char('/') + candidateName(file.name, number));
        const int error = renameExclusive(stagingPath, target);
        if (error == EEXIST)
            continue;
        if (error == 0 && existsNoFollow(target))
            return;
        break;
    }
    ::unlink(stagingPath.constData());
    throw failed;
}

} // namespace kelvora
