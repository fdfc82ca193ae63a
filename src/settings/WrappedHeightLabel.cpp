/*
 * Provides a word-wrapping label whose size hints follow height-for-width, plus factories for the
 * settings panes' footnotes, titles and section headers. The label's height-for-width policy makes
 * layouts ask heightForWidth for the real height at the width they give. Its hints report a
 * one-line width and the height at that width.
 */
#include "WrappedHeightLabel.h"

#include "SettingsColors.h"
#include "Typography.h"

namespace dorvelle {

namespace {

// Changes only WindowText on a copy of the label's palette, keeping its other roles.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

WrappedHeightLabel::WrappedHeightLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setWordWrap(true);
    // Plain text, so text that looks like markup is shown literally.
    setTextFormat(Qt::PlainText);
    // Going through setHorizontalPolicy turns height-for-width on from the start.
    setHorizontalPolicy(QSizePolicy::Preferred);
}

void WrappedHeightLabel::setHorizontalPolicy(QSizePolicy::Policy horizontal) {
    // Height for width keeps the layouts asking how tall the wrapped text is at its width.
    QSizePolicy policy(horizontal, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The widest line with no width limit; explicit line breaks still split it. The height is whatever
// heightForWidth gives at that width.
QSize WrappedHeightLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int oneLine =
        fontMetrics()
            .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, 1000), Qt::TextWordWrap, text())
            .width() +
        margins.left() + margins.right();
    return {oneLine, heightForWidth(oneLine)};
}

// The minimum width is capped at 60 pixels, and the minimum height is one line plus the top and
// bottom margins.
QSize WrappedHeightLabel::minimumSizeHint() const {
    // Any width will do: the text wraps.
    const QMargins margins = contentsMargins();
    return {std::min(sizeHint().width(), 60),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

WrappedHeightLabel* makeFootnote(const QString& text, FootnoteTone tone, QWidget* parent) {
    auto* label = new WrappedHeightLabel(text, parent);
    label->setFont(uiFont(12));
    // The colour is read from the palette once, when the label is made.
    const SettingsColors colors = SettingsColors::of(label->palette());
    setTextColor(label, tone == FootnoteTone::failure ? colors.failure : colors.secondaryLabel);
    // A dynamic property other code can read to tell a failure footnote apart.
    label->setProperty("failure", tone == FootnoteTone::failure);
    return label;
}

QLabel* makePaneTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(uiFont(15, QFont::DemiBold));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Section headers look exactly like pane titles.
QLabel* makeSectionHeader(const QString& text, QWidget* parent) {
    return makePaneTitle(text, parent);
}

} // namespace dorvelle
