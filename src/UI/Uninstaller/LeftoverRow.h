#pragma once

// One row of the uninstaller's detail list: a name with its full path below it (shortened in the middle,
// the whole path in its tooltip) and the size at the trailing edge. GUI thread only.

#include <QWidget>

namespace kelvora {

class ElidedLabel;
class SizeLabel;

class LeftoverRow final : public QWidget {
    Q_OBJECT

public:
    LeftoverRow(const QString& name, const QString& path, qint64 size, QWidget* parent = nullptr);

    QString name() const;
    QString path() const;
    QString sizeText() const;
    ElidedLabel* pathLabel() const { return m_path; }

private:
    ElidedLabel* m_name = nullptr;
    ElidedLabel* m_path = nullptr;
    SizeLabel* m_size = nullptr;
};

} // namespace kelvora
