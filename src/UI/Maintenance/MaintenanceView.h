#pragma once

// The screen of the maintenance module: the module's header, one card per maintenance task (side by side
// while the width holds columns of 240 points, wrapping below that) and the background items, where a
// user agent can be removed after a confirmation. It owns its MaintenanceViewModel, lists the agents each
// time it is shown, and only draws the view model's state and forwards the user's actions. Built anew each
// time the module is selected. GUI thread only.

#include "Core/Maintenance/LaunchAgent.h"
#include "Core/Maintenance/MaintenanceTask.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kelvora {

class AdaptiveGridLayout;
class LaunchAgentsList;
class LaunchAgentsModel;
class MaintenanceViewModel;
class TaskCard;

class MaintenanceView final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal minimumColumnWidth = 240;
    static constexpr int gridSpacing = 16;

    explicit MaintenanceView(QWidget* parent = nullptr);
    // With a view model of the caller's making (tests point it at fake tools and folders).
    explicit MaintenanceView(std::unique_ptr<MaintenanceViewModel> viewModel, QWidget* parent = nullptr);
    ~MaintenanceView() override;

    MaintenanceViewModel& viewModel() const { return *m_viewModel; }

    // Asks to remove `agent`: it becomes the pending agent and the confirmation dialog opens.
    void requestRemove(const LaunchAgent& agent);
    // The agent whose removal awaits confirmation; set exactly while the dialog is open.
    const std::optional<LaunchAgent>& agentToRemove() const { return m_agentToRemove; }
    QMessageBox* confirmationDialog() const { return m_dialog; }
    QPushButton* moveToTrashButton() const { return m_moveToTrash; }

    TaskCard* taskCard(MaintenanceTask task) const;
    int taskGridColumnCount() const;
    QLabel* agentsHeading() const { return m_heading; }
    LaunchAgentsList* agentsList() const { return m_list; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLayout* makeHeader();
    QLayout* makeAgentsSection();
    void showTaskStates();
    void showAgentCount();
    void revealCurrentRow();

    std::unique_ptr<MaintenanceViewModel> m_viewModel;
    std::optional<LaunchAgent> m_agentToRemove;
    QScrollArea* m_scrollArea = nullptr;
    AdaptiveGridLayout* m_grid = nullptr;
    QList<TaskCard*> m_cards;
    QLabel* m_heading = nullptr;
    LaunchAgentsModel* m_model = nullptr;
    LaunchAgentsList* m_list = nullptr;
    QPointer<QMessageBox> m_dialog;
    QPushButton* m_moveToTrash = nullptr;
};

} // namespace kelvora
