#pragma once

// The results view of the scan screen: the findings grouped by category with their checkboxes, a divider,
// and the footer with the module's badge, the selected and total sizes, and Select All (or Deselect All),
// Rescan and Clean. Reads and writes the screen's view model; Rescan and Clean are the screen's to act on.

#include "Core/Modules.h"

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;

namespace kelvora {

class NumericTextLabel;
class ScanViewModel;
class ScanResultsModel;

class ScanResultsList final : public QWidget {
    Q_OBJECT

public:
    ScanResultsList(CleanerModule module, ScanViewModel& viewModel, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    ScanResultsModel* model() const { return m_model; }
    NumericTextLabel* selectedTotal() const { return m_selectedTotal; }
    QLabel* foundTotal() const { return m_foundTotal; }
    QPushButton* selectionButton() const { return m_selectionButton; }
    QPushButton* rescanButton() const { return m_rescanButton; }
    QPushButton* cleanButton() const { return m_cleanButton; }

Q_SIGNALS:
    void rescanRequested();
    void cleanRequested();

private:
    QWidget* makeFooter(CleanerModule module);
    void refreshFooter();

    ScanViewModel& m_viewModel;
    ScanResultsModel* m_model = nullptr;
    QListView* m_list = nullptr;
    NumericTextLabel* m_selectedTotal = nullptr;
    qint64 m_shownSelectedBytes = 0; // so that a smaller total rolls the other way
    QLabel* m_foundTotal = nullptr;
    QPushButton* m_selectionButton = nullptr;
    QPushButton* m_rescanButton = nullptr;
    QPushButton* m_cleanButton = nullptr;
};

} // namespace kelvora
