#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

class QObject;

namespace kelvora {

// A child process could not be started (missing program, not executable, no such working folder...).
// description() is the platform's own text for the failure.
class ProcessStartError : public std::exception {
public:
    ProcessStartError(QString program, QString description);

    const QString& program() const { return m_program; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_program;
    QString m_description;
    std::string m_what;
};

// Runs a program by its path with an argument list; no shell is ever involved. Whatever is written to
// standard input is written while standard output and error are being read, so no pipe can fill up and
// stall either side; the exit is awaited last.
namespace ChildProcess {

enum class Input {
    Closed,  // the child reads end of file at once
    Bytes,   // Options::standardInput is written, then the pipe is closed
    Inherit, // the child shares this program's standard input
};

enum class Output {
    Capture, // read continuously into Result
    Discard, // drained and thrown away
    Inherit, // the child shares this program's stream
};

struct Options {
    QString program; // a path; never looked up in a search path
    QStringList arguments;
    Input input = Input::Closed;
    QByteArray standardInput;
    Output standardOutput = Output::Capture;
    Output standardError = Output::Capture;
    QString workingDirectory; // empty: this program's
    // A child still running after this long is killed and its Result says timedOut.
    std::optional<std::chrono::milliseconds> timeLimit;
    // What the blocking form keeps of standard output and error together; a child that prints more is
    // killed and its Result says outputLimitExceeded. A flooding tool cannot fill the memory.
    qint64 outputLimit = 64 * 1024 * 1024;
};

struct Result {
    int exitCode = 0;     // meaningful when !crashed
    bool crashed = false; // ended by a signal (also when killed for its time limit)
    bool timedOut = false;
    bool outputLimitExceeded = false;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return !crashed && !timedOut && !outputLimitExceeded && exitCode == 0; }
};

// The bytes as UTF-8 text, or nothing when they are not valid UTF-8 (a truncated sequence included).
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// Blocking form for worker threads (also a QThreadPool thread with no event loop running).
// Throws ProcessStartError when the child cannot be started.
Result run(const Options& options);

// Asynchronous form: returns at once, holding no thread while the child runs; output is read from the
// calling thread's event loop. Exactly one of the two callbacks is called, later, on the calling thread:
// `finished` with the result, or `failedToStart`. When `context` (an object of the calling thread) is given
// and destroyed first, the child is killed and neither callback is called. The calling thread must run an
// event loop until then.
void start(const Options& options, QObject* context, std::function<void(Result)> finished,
           std::function<void(ProcessStartError)> failedToStart);

} // namespace ChildProcess

} // namespace kelvora
