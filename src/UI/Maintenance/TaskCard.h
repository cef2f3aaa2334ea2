#pragma once

// One maintenance task's card: its symbol and title, the one-line subtitle, and a row with the task's status
// (nothing, a spinner while it runs, "Done", or the failure's text on one line) and the "Run" button, which
// is disabled while the task runs. Drawn on the card material with no border. GUI thread only.

#include "UI/Maintenance/MaintenanceViewModel.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kelvora {

class ElidedLabel;
class Spinner;

class TaskCard final : public QWidget {
    Q_OBJECT

public:
    explicit TaskCard(MaintenanceTask task, QWidget* parent = nullptr);

    MaintenanceTask task() const { return m_task; }
    // None: the task has not been started since the screen was built.
    void setState(const std::optional<MaintenanceViewModel::TaskState>& state);

    enum class Status { None, Running, Done, Failed };
    Status shownStatus() const;
    QPushButton* runButton() const { return m_runButton; }
    Spinner* spinner() const { return m_spinner; }
    // The failure's text as given, and the one line drawn of it.
    ElidedLabel* failureLabel() const { return m_failureText; }

Q_SIGNALS:
    void runRequested(MaintenanceTask task);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeDoneStatus();
    QWidget* makeFailedStatus();

    MaintenanceTask m_task;
    QStackedWidget* m_status = nullptr;
    Spinner* m_spinner = nullptr;
    ElidedLabel* m_failureText = nullptr;
    QPushButton* m_runButton = nullptr;
};

} // namespace kelvora
