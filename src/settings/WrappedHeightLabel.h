#pragma once

#include <QLabel>

namespace dorvelle {

// A label that wraps its text at whatever width the layout gives it and asks for the height of
// all its lines.
class WrappedHeightLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedHeightLabel(const QString& text, QWidget* parent = nullptr);

    // As wide as the text on one line; the height the text takes at the width it is given
    // comes from heightForWidth, so a short text is one line high, not the two lines QLabel
    // guesses for any text that wraps.
    QSize sizeHint() const override;
    // Keeps height-for-width, which a plain setSizePolicy would drop.
    void setHorizontalPolicy(QSizePolicy::Policy horizontal);
    QSize minimumSizeHint() const override;
};

enum class FootnoteTone { normal, failure };

// Grey 12-point explanatory text under a card, or red when it reports a failure.
WrappedHeightLabel* makeFootnote(const QString& text, FootnoteTone tone = FootnoteTone::normal,
                                 QWidget* parent = nullptr);
// The pane's title and its section headers: semibold 15 points.
QLabel* makePaneTitle(const QString& text, QWidget* parent = nullptr);
QLabel* makeSectionHeader(const QString& text, QWidget* parent = nullptr);

} // namespace dorvelle
