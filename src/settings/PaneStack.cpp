/*
 * Lays out a settings pane as one vertical column with no layout spacing, so every gap is inserted
 * by addWithGap. Each add method stores in _pendingGap the least space the next block must keep.
 * The next add uses the larger of that and its own gap, so the space after one block and the space
 * before the next merge instead of adding up.
 */
#include "PaneStack.h"

#include "SettingsCard.h"
#include "SettingsMetrics.h"
#include "WrappedHeightLabel.h"

#include <algorithm>

namespace dorvelle {

PaneStack::PaneStack(const QString& title, const QString& introduction, QWidget* parent)
    : QWidget(parent)
    , _stack(new QVBoxLayout(this)) {
    _stack->setSpacing(0);
    _stack->setContentsMargins(24, 20, 24, 24);
    _stack->addWidget(makePaneTitle(title));
    // The title asks for a stack gap before whatever comes next.
    _pendingGap = SettingsMetrics::stackSpacing;
    if (!introduction.isEmpty()) {
        addFootnote(introduction);
        // With an introduction, the first section starts at least a section gap below it.
        endSection();
    }
}

void PaneStack::addWithGap(QWidget* widget, int gap) {
    // No spacer goes before the first widget. For example, a pending 16 and a requested 8 give one
    // 16-point spacer.
    if (_stack->count() > 0) {
        _stack->addSpacing(std::max(gap, _pendingGap));
    }
    _pendingGap = 0;
    _stack->addWidget(widget);
}

SettingsCard* PaneStack::addSection(const QString& header) {
    addWithGap(makeSectionHeader(header), SettingsMetrics::stackSpacing);
    // The card draws its background 6 points inside its bounds: the gap to the header is
    // the drawn one.
    auto* card = new SettingsCard;
    addWithGap(card, SettingsMetrics::headerGap - 6);
    // Taking 6 off again measures the space after the card from its drawn edge.
    _pendingGap = SettingsMetrics::stackSpacing - 6;
    return card;
}

SettingsCard* PaneStack::addCard() {
    auto* card = new SettingsCard;
    addWithGap(card, SettingsMetrics::stackSpacing - 6);
    _pendingGap = SettingsMetrics::stackSpacing - 6;
    return card;
}

WrappedHeightLabel* PaneStack::addFootnote(const QString& text) {
    return addFootnote(text, FootnoteTone::normal);
}

WrappedHeightLabel* PaneStack::addFootnote(const QString& text, FootnoteTone tone) {
    auto* label = makeFootnote(text, tone);
    // A gap of 0 lets a footnote sit right under its card, spaced only by what the card left
    // pending.
    addWithGap(label, 0);
    _pendingGap = SettingsMetrics::stackSpacing;
    return label;
}

void PaneStack::addBlock(QWidget* block) {
    addWithGap(block, SettingsMetrics::stackSpacing);
    _pendingGap = SettingsMetrics::stackSpacing;
}

void PaneStack::endSection() {
    // The max keeps a larger gap that is already pending.
    _pendingGap = std::max(_pendingGap, SettingsMetrics::sectionGap);
}

} // namespace dorvelle
