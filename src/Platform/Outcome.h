#pragma once

#include <QString>

#include <utility>

namespace kelvora {

// What became of an operation that changes the file system (a removal, a move to the Trash): success, or
// failure with a readable reason. It cannot be dropped unread, and unlike an optional it never reads as
// "a value is present".
class [[nodiscard]] Outcome final {
public:
    static Outcome success() { return Outcome(false, QString()); }
    static Outcome failure(QString reason) { return Outcome(true, std::move(reason)); }
    // Failure with the platform's own description of `error` (an errno value).
    static Outcome failure(int error);

    bool succeeded() const { return !m_failed; }
    bool failed() const { return m_failed; }
    // The failure's reason; empty on success.
    const QString& reason() const { return m_reason; }

    friend bool operator==(const Outcome&, const Outcome&) = default;

private:
    Outcome(bool failed, QString reason) : m_failed(failed), m_reason(std::move(reason)) {}

    bool m_failed;
    QString m_reason;
};

} // namespace kelvora
