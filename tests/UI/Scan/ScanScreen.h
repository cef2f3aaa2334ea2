#pragma once

// The scan screen under test: a screen on a fixture home, fed by scanners the test queues, with helpers to
// press its buttons and tick its rows.

#include "App/AppState.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "UI/Scan/ScanResultDelegate.h"
#include "UI/Scan/ScanResultsList.h"
#include "UI/Scan/ScanResultsModel.h"
#include "UI/Scan/ScanView.h"
#include "UI/Scan/ScanViewModel.h"

#include "support/TempHome.h"
#include "UI/Scan/TestScanners.h"

#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace kelvora::test {

// Hands out the scanners a test queues, one per start; nothing when the queue is empty.
struct ScannerQueue {
    QList<std::shared_ptr<const JunkScanner>> next;
    int handedOut = 0;

    ScanView::ScannerFactory factory()
    {
        return [this](CleanerModule) -> std::shared_ptr<const JunkScanner> {
            if (next.isEmpty())
                return nullptr;
            ++handedOut;
            return next.takeFirst();
        };
    }
};

class ScanScreen : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        Settings::setConfirmBeforeCleaning(true);
        Settings::setMoveToTrashInsteadOfDelete(true);
    }

    void TearDown() override
    {
        if (m_blocking)
            m_blocking->release();
        if (m_view)
            m_view->viewModel().scanTask().waitForFinished();
        waitForPosted();
        m_view.reset();
    }

    ScanView& makeView(CleanerModule module = CleanerModule::systemJunk, bool show = true)
    {
        m_view = std::make_unique<ScanView>(module, m_state, m_scanners.factory());
        m_view->resize(900, 640);
        if (show) {
            m_view->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        }
        return *m_view;
    }

    void waitForView(ScanView::View view)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->shownView() == view; }))
            << "shown " << static_cast<int>(m_view->shownView()) << ", wanted " << static_cast<int>(view);
    }

    static void waitForPosted()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Findings on real files of the fixture home: two pre-selected, one not.
    QList<ScanItem> fixtureFindings()
    {
        return {
            ScanItem(writeFile("Library/Caches/com.example.one/data", QByteArray(3000, 'a')),
                     QStringLiteral("one"), "User Caches", 3000, true),
            ScanItem(writeFile("Library/Logs/app.log", QByteArray(2000, 'b')), std::nullopt, "Log Files",
                     2000, true),
            ScanItem(writeFile("Library/Caches/com.apple.kept/data", QByteArray(1000, 'c')),
                     QStringLiteral("kept"), "User Caches", 1000, false),
        };
    }

    // Queues a scanner with these findings and presses `button` (by default "Start Scan").
    void scanWith(QList<ScanItem> findings, QPushButton* button = nullptr)
    {
        m_scanners.next.append(std::make_shared<ImmediateScanner>(std::move(findings)));
        button = button ? button : m_view->startButton();
        ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks the checkbox of the row showing `item`.
    void clickCheckbox(const ScanItem& item)
    {
        QListView* list = m_view->results()->list();
        const QModelIndex index = m_view->results()->model()->index(m_view->results()->model()->rowOf(item));
        list->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(index);
        auto* delegate = static_cast<ScanResultDelegate*>(list->itemDelegate());
        const QPoint box = delegate->rowGeometry(option, index).checkbox.center().toPoint();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    }

    QStringList trashedNames() const
    {
        return QDir(Paths::trashFolder() + "/files")
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    }

    AppState m_state;
    ScannerQueue m_scanners;
    std::shared_ptr<BlockingScanner> m_blocking;
    std::unique_ptr<ScanView> m_view;
};

} // namespace kelvora::test
