/*
 * Builds the sidebar as a list widget whose items mirror sidebarRows() index for index. Group
 * entries become unselectable 22-point headers, and pane entries become selectable 28-point rows
 * with a tile and a title. Because item positions equal indices into _rows, currentRow maps
 * straight back to a PreferencesTab; this mapping turns selection into paneSelected and drives
 * rowOf, selectPane and selectedPane. Each tile is found again later by an object name built from
 * its tab.
 */
#include "SettingsSidebar.h"

#include "SettingsColors.h"
#include "SettingsMetrics.h"
#include "SymbolTile.h"
#include "Typography.h"

#include <QHBoxLayout>
#include <QLabel>

namespace dorvelle {

namespace {

// The header text is upper-cased and drawn in small demibold secondary colour, sitting at the
// bottom-left of its short item.
QWidget* groupRow(const QString& title) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 0, 6, 2);
    auto* label = new QLabel(title.toUpper());
    label->setFont(uiFont(11, QFont::DemiBold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SettingsColors::of(palette).secondaryLabel);
    label->setPalette(palette);
    line->addWidget(label, 0, Qt::AlignBottom | Qt::AlignLeft);
    return row;
}

QWidget* paneRow(PreferencesTab tab) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 6, 0);
    line->setSpacing(8);
    auto* tile = new SymbolTile(paneSymbol(tab), paneColor(tab), SymbolTile::sidebarStyle(), true);
    // tile() searches for exactly this name, rawValue(tab) followed by "Tile", so the two must
    // stay in step or tile() finds nothing.
    tile->setObjectName(rawValue(tab) + QStringLiteral("Tile"));
    line->addWidget(tile, 0, Qt::AlignVCenter);
    auto* title = new QLabel(paneTitle(tab));
    title->setFont(uiFont(13));
    // A tiny minimum width lets the title be squeezed by the fixed sidebar width instead of
    // forcing the row wider.
    title->setMinimumWidth(10);
    line->addWidget(title, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

SettingsSidebar::SettingsSidebar(QWidget* parent)
    : QListWidget(parent)
    , _rows(sidebarRows()) {
    setFixedWidth(SettingsMetrics::sidebarWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(false);
    setAccessibleName(QStringLiteral("Settings sections"));
    viewport()->setAutoFillBackground(false);
    // A source list: the selected pane on a rounded grey that reads in both appearances.
    setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; padding: 8px 6px; outline: 0;"
                       " border: 0; border-right: 1px solid rgba(128, 128, 128, 0.35); }"
                       "QListWidget::item { border-radius: 6px; margin: 0px 0px 3px 0px; }"
                       "QListWidget::item:selected { background: rgba(128, 128, 128, 0.28); }"));
    for (const SidebarRow& row : _rows) {
        auto* item = new QListWidgetItem(this);
        if (const auto* group = std::get_if<SidebarGroupRow>(&row)) {
            // With no flags the header can be neither selected nor enabled, so clicking it does
            // not make it the current row.
            item->setFlags(Qt::NoItemFlags);
            item->setSizeHint(QSize(0, 22));
            item->setData(Qt::AccessibleTextRole, group->title);
            setItemWidget(item, groupRow(group->title));
        } else {
            const auto tab = std::get<PreferencesTab>(row);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setSizeHint(QSize(0, 28));
            item->setData(Qt::AccessibleTextRole, paneTitle(tab));
            setItemWidget(item, paneRow(tab));
        }
    }
    // Nothing is emitted for a header row, or for -1 when the selection is cleared.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < int(_rows.size())) {
            if (const auto* tab = std::get_if<PreferencesTab>(&_rows[size_t(row)])) {
                Q_EMIT paneSelected(*tab);
            }
        }
    });
}

int SettingsSidebar::rowOf(PreferencesTab tab) const {
    for (size_t i = 0; i < _rows.size(); ++i) {
        if (const auto* pane = std::get_if<PreferencesTab>(&_rows[i]); pane && *pane == tab) {
            return int(i);
        }
    }
    return -1;
}

// setCurrentRow does not emit currentRowChanged for the row already current, so in that case
// paneSelected is emitted directly to reinstall the pane. For a tab absent from the rows, rowOf
// gives -1: that clears the selection, unless nothing was selected, in which case the tab is
// emitted.
void SettingsSidebar::selectPane(PreferencesTab tab) {
    const int row = rowOf(tab);
    if (row == currentRow()) {
        Q_EMIT paneSelected(tab);
    } else {
        setCurrentRow(row);
    }
    scrollToItem(item(row));
}

// Returns nullopt when no row is current or the current row is a header.
std::optional<PreferencesTab> SettingsSidebar::selectedPane() const {
    const int row = currentRow();
    if (row < 0 || row >= int(_rows.size())) {
        return std::nullopt;
    }
    if (const auto* tab = std::get_if<PreferencesTab>(&_rows[size_t(row)])) {
        return *tab;
    }
    return std::nullopt;
}

SymbolTile* SettingsSidebar::tile(PreferencesTab tab) const {
    return findChild<SymbolTile*>(rawValue(tab) + QStringLiteral("Tile"));
}

} // namespace dorvelle
