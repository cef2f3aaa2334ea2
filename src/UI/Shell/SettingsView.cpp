#include "UI/Shell/SettingsView.h"

#include "UI/Shell/GeneralSettingsView.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

namespace kelvora {

SettingsView::SettingsView(AboutSettingsView::InfoDictionary infoDictionary, QWidget* parent)
    : QTabWidget(parent), m_general(new GeneralSettingsView),
      m_about(new AboutSettingsView(std::move(infoDictionary)))
{
    setFixedSize(fixedWidth, fixedHeight);
    // The tabs sit in the middle of the window's top, as a settings window's do.
    setStyleSheet(QStringLiteral("QTabWidget::tab-bar { alignment: center; }"));
    const QColor symbolColor = Theme::secondary(palette());
    addTab(m_general, Symbols::icon(u"gearshape", symbolColor), tr("General"));
    addTab(m_about, Symbols::icon(u"info.circle", symbolColor), tr("About"));
    // As a settings window does, the title names the tab shown.
    const auto followTab = [this](int index) { setWindowTitle(tabText(index)); };
    connect(this, &QTabWidget::currentChanged, this, followTab);
    followTab(currentIndex());
}

} // namespace kelvora
