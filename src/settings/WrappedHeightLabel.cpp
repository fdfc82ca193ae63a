#include "WrappedHeightLabel.h"

#include "SettingsColors.h"
#include "Typography.h"

namespace dorvelle {

namespace {

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

WrappedHeightLabel::WrappedHeightLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QSize WrappedHeightLabel::minimumSizeHint() const {
    // Any width will do: the text wraps. The height follows from heightForWidth.
    const QSize hint = QLabel::minimumSizeHint();
    return {std::min(hint.width(), 60), hint.height()};
}

WrappedHeightLabel* makeFootnote(const QString& text, FootnoteTone tone, QWidget* parent) {
    auto* label = new WrappedHeightLabel(text, parent);
    label->setFont(uiFont(12));
    const SettingsColors colors = SettingsColors::of(label->palette());
    setTextColor(label, tone == FootnoteTone::failure ? colors.failure : colors.secondaryLabel);
    label->setProperty("failure", tone == FootnoteTone::failure);
    return label;
}

QLabel* makePaneTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(uiFont(15, QFont::DemiBold));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makeSectionHeader(const QString& text, QWidget* parent) {
    return makePaneTitle(text, parent);
}

} // namespace dorvelle
