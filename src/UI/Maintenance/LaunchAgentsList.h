#pragma once

// The list card of the background items: every agent of the listing as a row on the card material,
// as tall as its rows (the screen around it scrolls, never the list). A user agent's row has a trash
// button; a click on it, or Space, Return or Delete on the current row, asks for that agent's removal.
// Tab (not a click) gives the list the keyboard focus and the arrows move between rows. GUI thread only.

#include <QListView>

#include <optional>

namespace kelvora {

class LaunchAgentsModel;

class LaunchAgentsList final : public QListView {
    Q_OBJECT

public:
    explicit LaunchAgentsList(LaunchAgentsModel& model, QWidget* parent = nullptr);

    LaunchAgentsModel& agentsModel() const { return m_model; }
    // Where the trash button of a row is drawn, in viewport coordinates; none on a row without one.
    std::optional<QRect> trashButtonRect(int row) const;
    // Does nothing: every row is in view, so the list never scrolls itself.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    // The user asked to remove the agent of this row (always a user agent's row).
    void removeRequested(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int trashRowAt(const QPoint& position) const;
    void fitToRows();

    LaunchAgentsModel& m_model;
    int m_pressedTrashRow = -1;
};

} // namespace kelvora
