#pragma once

// Access to the camera roll ("/DCIM" and the folders directly inside it) of a connected iPhone or iPad,
// through the libimobiledevice tool afcclient driven by a command script on its standard input.

#include "Core/iOS/IOSTools.h"
#include "Platform/ChildProcess.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <stop_token>
#include <string>
#include <variant>

namespace kelvora {

// One file of the camera roll. Identified by `path`.
struct IOSMediaFile {
    QString path; // the folder's device path, "/" and the name
    QString name; // as the tool listed it

    const QString& id() const { return path; }
    // The extension of `name`, lower-cased, is "mov", "mp4" or "m4v".
    bool isVideo() const;

    friend bool operator==(const IOSMediaFile&, const IOSMediaFile&) = default;
};

size_t qHash(const IOSMediaFile& file, size_t seed = 0) noexcept;

// One folder directly inside "/DCIM" with at least one entry. Identified by `path`.
struct IOSMediaFolder {
    QString path; // "/DCIM/" + name
    QString name;
    QList<IOSMediaFile> files; // in listing order, never empty

    const QString& id() const { return path; }
};

// A stateless value: every call looks the tool up again and runs it; nothing is remembered. The calls
// block while the tool runs, so callers run them off the GUI thread. Each tool run is bounded by a time
// limit; a run that outlasts it is killed and reported like a tool that could not be started
// (ProcessStartError, saying the tool did not answer in time).
//
// Device names are outside input: a device path goes into a command line only as one quoted argument
// made of printable ASCII; a path that cannot be written so is never sent.
class IOSMediaManager {
public:
    class MediaError : public std::exception {
    public:
        struct AfcFailed {
            QString message;
            friend bool operator==(const AfcFailed&, const AfcFailed&) = default;
        };
        struct ToolMissing {
            friend bool operator==(const ToolMissing&, const ToolMissing&) = default;
        };
        using Case = std::variant<AfcFailed, ToolMissing>;

        explicit MediaError(Case value);
        static MediaError afcFailed(QString message) { return MediaError(AfcFailed{std::move(message)}); }
        static MediaError toolMissing() { return MediaError(ToolMissing{}); }

        const Case& value() const { return m_value; }
        // AfcFailed: its message; ToolMissing: "afcclient not found — install libimobiledevice".
        QString description() const;
        const char* what() const noexcept override { return m_what.c_str(); }

        friend bool operator==(const MediaError& a, const MediaError& b) { return a.m_value == b.m_value; }

    private:
        Case m_value;
        std::string m_what;
    };

    explicit IOSMediaManager(QStringList toolDirectories = IOSTools::defaultToolDirectories(),
                             std::chrono::milliseconds listTimeLimit = std::chrono::minutes(2),
                             std::chrono::milliseconds deleteTimeLimit = std::chrono::minutes(5),
                             std::chrono::milliseconds exportTimeLimit = std::chrono::minutes(30));

    // The folders of "/DCIM" that hold entries, in listing order. Throws Cancelled when `stop` is requested
    // before a folder is listed; MediaError::ToolMissing; ProcessStartError.
    QList<IOSMediaFolder> listMedia(const QString& udid, std::stop_token stop = {}) const;

    // Removes the files for good (the device keeps no trash) and returns those of them still present
    // afterwards, grouped by folder. Throws MediaError::ToolMissing; ProcessStartError.
    QStringList deleteFiles(const QStringList& paths, const QString& udid) const;

    // Copies one file into `destinationFolder` as a new direct child of it, never replacing a file that is
    // already there: the copy takes the first free name of "IMG_0001.HEIC", "IMG_0001 2.HEIC", ... Throws
    // MediaError::AfcFailed ("Export failed for " + name) when no copy results; MediaError::ToolMissing;
    // ProcessStartError.
    void exportFile(const IOSMediaFile& file, const QString& udid, const QString& destinationFolder) const;

private:
    ChildProcess::Result runAFC(const QStringList& commands, const QString& udid,
                                std::chrono::milliseconds timeLimit,
                                const QString& workingDirectory = {}) const;
    QStringList listNames(const QString& folder, const QString& udid,
                          std::chrono::milliseconds timeLimit) const;

    QStringList m_toolDirectories;
    std::chrono::milliseconds m_listTimeLimit;
    std::chrono::milliseconds m_deleteTimeLimit;
    std::chrono::milliseconds m_exportTimeLimit;
};

} // namespace kelvora
