#pragma once

// The screen of the iPhone and iPad module: the module's header, the connected devices with their storage,
// the camera-roll section of the first device, and the device backups on this Mac. It owns its
// IOSDeviceViewModel and loads (detection and backup scan side by side) each time it is shown. Built anew
// whenever the module is selected and discarded with its view model. GUI thread only.

#include "Core/iOS/IOSTools.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kelvora {

class IOSBackupsList;
class IOSDeviceViewModel;
class IOSMediaSection;

class IOSDeviceView final : public QWidget {
    Q_OBJECT

public:
    // What the device section shows for the last detection.
    enum class Outcome { Detecting, ToolsMissing, NoDevice, Devices };

    explicit IOSDeviceView(QStringList toolDirectories = IOSTools::defaultToolDirectories(),
                           QWidget* parent = nullptr);
    ~IOSDeviceView() override;

    IOSDeviceViewModel& viewModel() const { return *m_viewModel; }

    Outcome shownOutcome() const { return m_outcome; }
    // One card per detected device, in detection order.
    const QList<QWidget*>& deviceCards() const { return m_deviceCards; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    // The camera-roll section of the first device; none while no device is detected.
    IOSMediaSection* mediaSection() const;
    IOSBackupsList* backupsList() const { return m_backups; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeDeviceSection();
    void showDetection();
    void placeMediaSection();

    QStringList m_toolDirectories;
    std::unique_ptr<IOSDeviceViewModel> m_viewModel;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_outcomeLayout = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QList<QWidget*> m_deviceCards;
    Outcome m_outcome = Outcome::Detecting;
    QPointer<IOSMediaSection> m_mediaSection;
    IOSBackupsList* m_backups = nullptr;
};

} // namespace kelvora
