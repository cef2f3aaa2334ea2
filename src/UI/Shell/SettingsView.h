#pragma once

// The settings window: the General and About tabs, at a fixed 460 by 320. It needs nothing of the
// application state; the settings it edits are the stored ones. GUI thread only.

#include "UI/Shell/AboutSettingsView.h"

#include <QTabWidget>

namespace kelvora {

class GeneralSettingsView;

class SettingsView final : public QTabWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 460;
    static constexpr int fixedHeight = 320;

    explicit SettingsView(
        AboutSettingsView::InfoDictionary infoDictionary = AboutSettingsView::defaultInfoDictionary(),
        QWidget* parent = nullptr);

    GeneralSettingsView* general() const { return m_general; }
    AboutSettingsView* about() const { return m_about; }

private:
    GeneralSettingsView* m_general = nullptr;
    AboutSettingsView* m_about = nullptr;
};

} // namespace kelvora
