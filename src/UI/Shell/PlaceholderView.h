#pragma once

// Stands in for a module whose own screen is not part of the application yet: the window background with
// the module's badge, title and subtitle.

#include "Core/Modules.h"

#include <QWidget>

namespace kelvora {

class PlaceholderView final : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderView(CleanerModule module, QWidget* parent = nullptr);

    CleanerModule module() const { return m_module; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CleanerModule m_module;
};

} // namespace kelvora
