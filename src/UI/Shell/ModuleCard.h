#pragma once

// One module on the dashboard: its tile, title and subtitle on a card of regular material. The whole card
// is the click target. While the pointer is over it the card grows to 1.02 and its accent border and
// shadow strengthen, with a smooth motion that never overshoots.

#include "Core/Modules.h"

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>

namespace kelvora {

class OverflowEffect;

class ModuleCard final : public QAbstractButton {
    Q_OBJECT

public:
    ModuleCard(CleanerModule module, std::function<void()> action, QWidget* parent = nullptr);

    CleanerModule module() const { return m_module; }
    // True while the pointer is over the card.
    bool hovering() const { return m_hovering; }
    // 0 at rest, 1 fully hovered; animated between the two.
    qreal hoverProgress() const { return m_progress; }
    qreal scale() const;
    qreal borderOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    void applyProgress(qreal progress);
    QRectF textRect(int width) const;

    CleanerModule m_module;
    std::function<void()> m_action;
    bool m_hovering = false;
    qreal m_progress = 0;
    QVariantAnimation m_hover;
    OverflowEffect* m_effect = nullptr;
};

} // namespace kelvora
