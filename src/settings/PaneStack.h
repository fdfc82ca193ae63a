#pragma once

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace dorvelle {

class SettingsCard;
class WrappedHeightLabel;
enum class FootnoteTone;

// The body of a settings pane: its title, its introduction, then sections of a header, a card
// of rows and optional footnotes, spaced as the panes are everywhere.
class PaneStack : public QWidget {
    Q_OBJECT
public:
    // An empty introduction leaves it out.
    PaneStack(const QString& title, const QString& introduction, QWidget* parent = nullptr);

    // A section header and the card under it; add rows to the card.
    SettingsCard* addSection(const QString& header);
    // A card without a header (continues the pane without a title line).
    SettingsCard* addCard();
    WrappedHeightLabel* addFootnote(const QString& text);
    WrappedHeightLabel* addFootnote(const QString& text, FootnoteTone tone);
    // Any other block (a header of the About pane, a warning) in the pane's flow.
    void addBlock(QWidget* block);
    // Ends the current section: the next block starts a section gap further down.
    void endSection();

private:
    void addWithGap(QWidget* widget, int gap);

    QVBoxLayout* _stack;
    int _pendingGap = 0;
};

} // namespace dorvelle
