#pragma once

// The one road by which the application removes files: scan findings and uninstalled applications alike.

#include "Core/Scanning/ScanModel.h"

#include <QList>
#include <QString>

namespace kelvora::Cleaner {

struct Failure {
    QString url;
    QString message; // the platform's own description of the error

    friend bool operator==(const Failure&, const Failure&) = default;
};

struct Result {
    qint64 cleanedBytes = 0; // recorded sizes of the items removed, never measured again
    qint64 cleanedCount = 0;
    QList<Failure> failures; // in item order

    friend bool operator==(const Result&, const Result&) = default;
};

// Removes the items one after another, in order, and never stops at a failed one. `moveToTrash` chooses
// the Trash or deleting for good for ordinary items. The Trash folder itself is emptied for good and kept;
// an item inside the Trash is deleted for good; the user's temporary folder itself is emptied child by
// child as `moveToTrash` says and kept; either folder that cannot be opened as a folder (missing, a link,
// unreadable) is a failure. Items are compared with those folders in cleaned form but acted on by their
// own path, reached from the deepest of the Trash, the temporary folder and the home folder (else the
// root) one component at a time: a component that is a symbolic link fails the item, never followed.
// Links that are items are removed themselves. Nothing on another file system is deleted or moved.
// Blocking: callers run it off the GUI thread. Thread-safe; holds no state.
Result clean(const QList<ScanItem>& items, bool moveToTrash);

} // namespace kelvora::Cleaner
