#pragma once

// The settings window's About tab: the product's badge and name, its version and its tagline. The version
// is read from the program's information dictionary each time the tab is shown. GUI thread only.

#include <QVariantMap>
#include <QWidget>

#include <functional>

class QLabel;

namespace kelvora {

class AboutSettingsView final : public QWidget {
    Q_OBJECT

public:
    using InfoDictionary = std::function<QVariantMap()>;

    // `infoDictionary` gives the program's information dictionary (the bundle's Info.plist).
    explicit AboutSettingsView(InfoDictionary infoDictionary = defaultInfoDictionary(),
                               QWidget* parent = nullptr);

    static InfoDictionary defaultInfoDictionary();

    // "CFBundleShortVersionString" when it is there and is text, else "—".
    QString version() const;
    QLabel* versionLabel() const { return m_version; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    InfoDictionary m_infoDictionary;
    QLabel* m_version = nullptr;
};

} // namespace kelvora
