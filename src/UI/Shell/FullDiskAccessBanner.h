#pragma once

// The card at the top of a main window's detail area that asks for Full Disk Access while it is missing.
// It probes once when made and again each time the application becomes active (the user may have granted
// the permission in the system settings meanwhile); "Open Settings" opens the system settings and does not
// probe. While access is granted the banner is hidden and takes no space. GUI thread only.

#include <QWidget>

class QPushButton;

namespace kelvora {

class FullDiskAccessBanner final : public QWidget {
    Q_OBJECT

public:
    explicit FullDiskAccessBanner(QWidget* parent = nullptr);

    // The last probe's result.
    bool granted() const { return m_granted; }
    QPushButton* openSettingsButton() const { return m_openSettings; }

Q_SIGNALS:
    void grantedChanged(bool granted);

private:
    void setGranted(bool granted);

    bool m_granted = false;
    QPushButton* m_openSettings = nullptr;
};

} // namespace kelvora
