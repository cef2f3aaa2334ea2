#pragma once

// A list of rows under section headings (the sidebar, the scan results). Headings are not items: the
// arrow keys, Home, End, the page keys and typing a name move between the other rows only, and a click on a
// heading changes neither the current row nor the selection. Which rows are headings is told by a Boolean
// item data role.

#include <QListView>

namespace kelvora {

class SectionedListView : public QListView {
    Q_OBJECT

public:
    explicit SectionedListView(int headingRole, QWidget* parent = nullptr);

    bool isHeading(const QModelIndex& index) const;
    // Typing a name moves to a row that starts with it; a heading that matches is passed over.
    void keyboardSearch(const QString& search) override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The nearest row from `row` on, stepping by `step` (+1 or -1), that is not a heading; invalid if none.
    QModelIndex itemFrom(int row, int step) const;

    int m_headingRole;
};

} // namespace kelvora
