/*
 * Builds both pages of the pane once, in the constructor, and from then on fills them and switches
 * between them. Data enters through present(), which remembers the application, updates the
 * running state, and refills the header and the list when the application or the sharing flag
 * differs from the previous call. fillList() discards the old rows and lays out new ones with
 * addSectionHeader() and the row factory of UninstallerView. A click on the button goes out as the
 * uninstallRequested() signal, and the receiver decides what happens.
 */
#include "UI/Uninstaller/UninstallerDetail.h"

#include "Core/Scanning/ScanModel.h"
#include "UI/Theme/ElidedLabel.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Uninstaller/AppIcons.h"
#include "UI/Uninstaller/LeftoverRow.h"
#include "UI/Uninstaller/SizeLabel.h"
#include "UI/Uninstaller/UninstallerView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kelvora {

namespace {

constexpr int defaultPadding = 16; // the platform's default padding on all sides
constexpr int headerIconSize = 56;

// A plain child widget does not paint its palette's Window colour by itself, so the line shows
// because autoFillBackground is on. Alpha 26 of 255 is about a tenth, a faint black.
QWidget* divider()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 26));
    line->setPalette(palette);
    return line;
}

// The Ignored horizontal policy keeps a long name or path from widening the pane through its size
// hint: the label takes the width the layout has left and shortens its text to fit.
ElidedLabel* elidedLabel(Qt::TextElideMode mode, const QFont& font, const QColor& color)
{
    auto* label = new ElidedLabel(mode);
    label->setFont(font);
    label->setColor(color);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

UninstallerDetail::UninstallerDetail(AppIcons& icons, QWidget* parent) : QWidget(parent), m_icons(icons)
{
    setMinimumWidth(minimumWidth);
    m_pages = new QStackedLayout(this);
    m_placeholder = makePlaceholder();
    m_content = makeContent();
    m_pages->addWidget(m_placeholder);
    m_pages->addWidget(m_content);
    // Needs both pages in place, since it picks the current one. With no application it returns
    // before it touches the header or the list.
    present(std::nullopt, false, false);
}

QWidget* UninstallerDetail::makePlaceholder()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    // This stretch and the one at the end share the spare height equally, which centres the group
    // vertically.
    column->addStretch();
    column->addWidget(new SymbolLabel(QStringLiteral("macwindow"), 44, Theme::secondary(palette())), 0,
                      Qt::AlignHCenter);
    column->addSpacing(4);
    QFont title = Theme::font(Theme::TextStyle::Title2);
    title.setWeight(QFont::Bold);
    column->addWidget(
        Theme::makeLabel(QStringLiteral("Select an application"), title, Theme::primary(palette())), 0,
        Qt::AlignHCenter);
    QLabel* description = Theme::makeLabel(QStringLiteral("Pick an app to see its size and leftover files."),
                                           Theme::font(Theme::TextStyle::Body), Theme::secondary(palette()));
    // One line: it fits the pane's least width, and a wrapped label under a centring layout gets the
    // height of one line and loses the rest.
    description->setAlignment(Qt::AlignHCenter);
    column->addWidget(description, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget* UninstallerDetail::makeContent()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget;
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(defaultPadding, defaultPadding, defaultPadding, defaultPadding);
    header->setSpacing(14);
    m_icon = new QLabel;
    m_icon->setFixedSize(headerIconSize, headerIconSize);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QFont nameFont = Theme::font(Theme::TextStyle::Title2);
    nameFont.setWeight(QFont::Bold);
    m_name = elidedLabel(Qt::ElideRight, nameFont, Theme::primary(palette()));
    text->addWidget(m_name);
    m_identifier =
        elidedLabel(Qt::ElideMiddle, Theme::font(Theme::TextStyle::Caption), Theme::secondary(palette()));
    text->addWidget(m_identifier);
    // Symbol and text sit in one widget so that present() can show or hide the whole warning with
    // a single call.
    m_running = new QWidget;
    auto* running = new QHBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(4);
    QFont warning = Theme::font(Theme::TextStyle::Caption);
    warning.setWeight(QFont::DemiBold);
    // The symbol takes the text's pixel size so that the two match. This relies on the theme's
    // font being sized in pixels, as pixelSize() gives -1 for a font sized in points.
    running->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), warning.pixelSize(),
                                       Theme::orange()));
    running->addWidget(
        Theme::makeLabel(QStringLiteral("App is currently running"), warning, Theme::orange()));
    running->addStretch();
    text->addWidget(m_running);
    // The text column takes the width left between the fixed icon and the size, which its elided
    // labels depend on.
    header->addLayout(text, 1);
    QFont sizeFont = Theme::font(Theme::TextStyle::Title3);
    sizeFont.setWeight(QFont::DemiBold);
    m_size = new SizeLabel(sizeFont, Theme::primary(palette()));
    header->addWidget(m_size, 0, Qt::AlignVCenter);
    column->addWidget(m_header);
    column->addWidget(divider());

    QScrollArea* scroll = Theme::makeScrollArea();
    m_listBody = new QWidget;
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(defaultPadding, 8, defaultPadding, 8);
    m_listLayout->setSpacing(0);
    Theme::setScrollContent(scroll, m_listBody);
    column->addWidget(scroll, 1);
    column->addWidget(divider());

    auto* footerWidget = new QWidget;
    auto* footer = new QHBoxLayout(footerWidget);
    footer->setContentsMargins(defaultPadding, defaultPadding, defaultPadding, defaultPadding);
    footer->addWidget(Theme::makeLabel(QStringLiteral("Removes the app and all leftovers to Trash"),
                                       Theme::font(Theme::TextStyle::Caption), Theme::secondary(palette())));
    footer->addStretch();
    m_uninstall = new QPushButton(QStringLiteral("Uninstall"));
    m_uninstall->setAutoDefault(true); // Return presses it when it has the focus
    const QFont label = Theme::font(Theme::TextStyle::Body);
    Theme::styleProminentButton(m_uninstall, Theme::red(), Theme::ControlSize::Large, label, 12);
    Theme::setButtonSymbol(m_uninstall, u"trash", Qt::white, label.pixelSize());
    // Passed straight on as a signal. The button is disabled for a running application, but that
    // state dates from the last present(), so the receiver has to ask again.
    connect(m_uninstall, &QPushButton::clicked, this, &UninstallerDetail::uninstallRequested);
    footer->addWidget(m_uninstall);
    column->addWidget(footerWidget);
    return page;
}

void UninstallerDetail::present(const std::optional<InstalledApp>& app, bool running, bool leftoversShared)
{
    // The same application again (the search changed, say): only whether it runs is asked anew, and the
    // list is left as it stands, so typing in the search field does not rebuild it at every letter.
    const bool same = app && m_app && *app == *m_app && leftoversShared == m_leftoversShared;
    // Stored after the comparison above, which needs the previous application and flag.
    m_app = app;
    m_leftoversShared = leftoversShared;
    // The old header and rows stay behind the placeholder. Because m_app is now empty, the next
    // application cannot count as the same one and is filled in afresh, even if it is the one
    // shown before.
    if (!app) {
        m_pages->setCurrentWidget(m_placeholder);
        return;
    }
    // Done before the early return, so a repeated call for the same application still brings the
    // warning and the button up to date.
    m_running->setVisible(running);
    m_uninstall->setEnabled(!running);
    if (same)
        return;
    m_icon->setPixmap(m_icons.pixmap(app->url, headerIconSize, devicePixelRatioF()));
    m_name->setText(app->name);
    // An application without a bundle identifier shows its path here instead; eliding in the
    // middle keeps both ends of either readable.
    m_identifier->setText(app->bundleID.value_or(app->url));
    m_size->setText(formattedBytes(app->totalSize()));
    fillList(*app, leftoversShared);
    // Switched last, once the header and the list are complete, so the page does not appear with
    // the previous application's data.
    m_pages->setCurrentWidget(m_content);
}

void UninstallerDetail::fillList(const InstalledApp& app, bool leftoversShared)
{
    // takeAt() hands over the item but not its widget, so both are deleted. For spacings and the
    // final stretch widget() is null, and deleting null does nothing. The loop ends when the
    // layout is empty and takeAt() returns null.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The loop has just deleted the note if there was one, so the pointer is reset before
    // sectionHeaders() or sharedNote() can use it.
    m_sharedNote = nullptr;
    addSectionHeader(QStringLiteral("Application"));
    // The row is named after the last part of the path: "/Applications/Notes.app" gives
    // "Notes.app". Its size is the bundle's own, while the header shows the total.
    m_listLayout->addWidget(
        UninstallerView::leftoverRow(app.url.section(QLatin1Char('/'), -1), app.url, app.sizeInBytes));
    if (!app.leftovers.isEmpty()) {
        // The section's name with its count beside it: the same words for one leftover as for several.
        addSectionHeader(QStringLiteral("Leftovers (%1)").arg(app.leftovers.size()));
        for (const ScanItem& leftover : app.leftovers)
            m_listLayout->addWidget(
                UninstallerView::leftoverRow(leftover.displayName, leftover.url, leftover.sizeInBytes));
        if (leftoversShared) {
            m_sharedNote =
                Theme::makeLabel(QStringLiteral("Leftovers are kept: another copy of this app is installed."),
                                 Theme::font(Theme::TextStyle::Caption), Theme::secondary(palette()));
            m_sharedNote->setWordWrap(true);
            m_listLayout->addSpacing(6);
            m_listLayout->addWidget(m_sharedNote);
        }
    }
    m_listLayout->addStretch();
}

QLabel* UninstallerDetail::addSectionHeader(const QString& text)
{
    QFont font = Theme::font(Theme::TextStyle::Subheadline);
    font.setWeight(QFont::DemiBold);
    QLabel* header = Theme::makeLabel(text, font, Theme::secondary(palette()));
    // The first header gets 4 pixels above it and a later one 14, to set it off from the rows
    // before it. This works because fillList() empties the layout first: "Application" sees a
    // count of 0, "Leftovers" a count of 2.
    header->setContentsMargins(0, m_listLayout->count() == 0 ? 4 : 14, 0, 4);
    m_listLayout->addWidget(header);
    return header;
}

// Found by type among the direct children of the list body, so labels nested inside a row are not
// picked up. The shared note is also a direct QLabel child and has to be left out by pointer.
QList<QLabel*> UninstallerDetail::sectionHeaders() const
{
    QList<QLabel*> headers;
    for (QLabel* label : m_listBody->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label != m_sharedNote)
            headers.append(label);
    }
    return headers;
}

QList<LeftoverRow*> UninstallerDetail::rows() const
{
    return m_listBody->findChildren<LeftoverRow*>(Qt::FindDirectChildrenOnly);
}

} // namespace kelvora
