#pragma once

// The platform's detached tasks, as the view models use them: blocking work on the shared worker pool whose
// outcome is taken up on the GUI thread (the main actor). Header only; QtCore only.

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace kelvora::Tasks {

// Runs `work()` on the global thread pool, then `finish(result)` on the GUI thread. The future finishes on
// the GUI thread once `finish` has run and, when `finish` returns a QFuture<void>, once that one has
// finished too. `finish` holds its object weakly itself (a QPointer): it runs even when that object is gone.
// When the application object is gone first, `finish` never runs and the future ends cancelled.
//
// Qt's own continuations with a context object assert in debug builds when the context dies before the work
// ends (as the application object does at exit while a device tool still runs); this posts instead.
template <typename Work, typename Finish> QFuture<void> detached(Work work, Finish finish)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QThreadPool::globalInstance()->start(
        [promise, work = std::move(work), finish = std::move(finish)]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [promise, result = std::move(result), finish = std::move(finish)]() mutable {
                    using Returned = decltype(finish(std::move(result)));
                    if constexpr (std::is_same_v<Returned, QFuture<void>>) {
                        finish(std::move(result)).then([promise] { promise->finish(); });
                    } else {
                        finish(std::move(result));
                        promise->finish();
                    }
                },
                Qt::QueuedConnection);
        });
    return future;
}

} // namespace kelvora::Tasks
