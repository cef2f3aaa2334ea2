/*
 * Builds one list row from three labels filled by the constructor. The row keeps no copies of its
 * strings: the getters read them back from the labels, so what they return is what the labels
 * hold.
 */
#include "UI/Uninstaller/LeftoverRow.h"

#include "Core/Scanning/ScanModel.h"
#include "UI/Theme/ElidedLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Uninstaller/SizeLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvora {

LeftoverRow::LeftoverRow(const QString& name, const QString& path, qint64 size, QWidget* parent)
    : QWidget(parent)
{
    // Both texts shorten rather than widen the pane: leftover names and paths can be long.
    m_name = new ElidedLabel(Qt::ElideRight);
    m_name->setFont(Theme::font(Theme::TextStyle::Body));
    m_name->setColor(Theme::primary(palette()));
    m_name->setText(name);
    // Ignored takes the text's width out of the layout's sums, so the label accepts whatever width
    // is left.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_path = new ElidedLabel(Qt::ElideMiddle);
    m_path->setFont(Theme::font(Theme::TextStyle::Caption));
    m_path->setColor(Theme::tertiary(palette()));
    m_path->setText(path);
    m_path->setToolTip(path);
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_size = new SizeLabel(Theme::font(Theme::TextStyle::Body), Theme::secondary(palette()));
    m_size->setText(formattedBytes(size));

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    text->addWidget(m_name);
    text->addWidget(m_path);
    // The labels were made without a parent; this layout, installed on the row, makes them its
    // children, so they are deleted with it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(8);
    // Stretch 1 against 0 gives all spare width to the texts.
    layout->addLayout(text, 1);
    layout->addWidget(m_size, 0, Qt::AlignVCenter);
}

QString LeftoverRow::name() const
{
    return m_name->text();
}

QString LeftoverRow::path() const
{
    return m_path->text();
}

QString LeftoverRow::sizeText() const
{
    return m_size->text();
}

} // namespace kelvora
