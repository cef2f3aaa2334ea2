#pragma once

// The one screen of the three scanning modules. It owns its ScanViewModel and shows one view by phase:
// idle (start), scanning (pulse, progress, Cancel), cleaning, all clean, the results list, and the cleaned
// summary. It takes up a scan requested through AppState when it comes into view and whenever the pending
// request changes, and asks before cleaning when the settings say so. Built anew for each module and
// discarded with its view model when another is selected. GUI thread only.

#include "Core/Cleaning/Cleaner.h"
#include "Core/Modules.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;

class QPushButton;
class QStackedWidget;

namespace kelvora {

class AppState;
class ElidedLabel;
class NumericTextLabel;
class ScanResultsList;
class ScanViewModel;
class SymbolLabel;

class ScanView final : public QWidget {
    Q_OBJECT

public:
    // Gives a fresh scanner for a module, or none. The application uses the catalogue's `scanner`.
    using ScannerFactory = std::function<std::shared_ptr<const JunkScanner>(CleanerModule)>;
    static ScannerFactory catalogueScanners();

    enum class View { Idle, Scanning, Cleaning, AllClean, Results, Cleaned };

    ScanView(CleanerModule module, AppState& appState, ScannerFactory scanners = catalogueScanners(),
             QWidget* parent = nullptr);
    ~ScanView() override;

    CleanerModule module() const { return m_module; }
    ScanViewModel& viewModel() const { return *m_viewModel; }

    // Takes up a scan requested for this module: consumed, and started only when the screen is idle.
    void startIfRequested();
    // The start action of "Start Scan", both "Scan Again" and "Rescan": a fresh scanner, whatever the phase.
    void start();
    // Clean: through the confirmation dialog when "confirmBeforeCleaning" is set, else at once.
    void requestClean();

    View shownView() const;
    // True while the clean confirmation dialog is open.
    bool confirmClean() const;
    QMessageBox* confirmationDialog() const { return m_dialog; }

    QPushButton* startButton() const { return m_startButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* allCleanScanAgainButton() const { return m_allCleanScanAgain; }
    QPushButton* cleanedScanAgainButton() const { return m_cleanedScanAgain; }
    NumericTextLabel* foundLabel() const { return m_foundLabel; }
    ElidedLabel* currentPathLabel() const { return m_pathLabel; }
    QLabel* freedLabel() const { return m_freedLabel; }
    QLabel* doneCountLabel() const { return m_doneLabel; }
    QLabel* failedCountLabel() const { return m_failedLabel; }
    // The cleaned view's symbol name: a check, or a warning when items could not be removed.
    QString cleanedSymbol() const;
    // The items a clean could not remove, one row each: path and reason.
    QListWidget* failureList() const { return m_failureList; }
    ScanResultsList* results() const { return m_results; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeIdleView();
    QWidget* makeScanningView();
    QWidget* makeCleaningView();
    QWidget* makeAllCleanView();
    QWidget* makeCleanedView();
    void showPhase();
    void showProgress();
    void showFailures(const QList<Cleaner::Failure>& failures);
    void fillDialog();
    void confirmAndClean();

    CleanerModule m_module;
    AppState& m_appState;
    ScannerFactory m_scanners;
    std::unique_ptr<ScanViewModel> m_viewModel;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_pages[6] = {};
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_allCleanScanAgain = nullptr;
    QPushButton* m_cleanedScanAgain = nullptr;
    NumericTextLabel* m_foundLabel = nullptr;
    qint64 m_foundBytes = 0; // the figure shown, so a smaller one rolls the other way
    ElidedLabel* m_pathLabel = nullptr;
    QLabel* m_freedLabel = nullptr;
    QLabel* m_doneLabel = nullptr;
    QLabel* m_failedLabel = nullptr;
    SymbolLabel* m_cleanedSymbol = nullptr;
    QListWidget* m_failureList = nullptr;
    ScanResultsList* m_results = nullptr;
    QPointer<QMessageBox> m_dialog;
    QPushButton* m_destructiveButton = nullptr;
};

} // namespace kelvora
