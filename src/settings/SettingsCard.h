#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace dorvelle {

// The rounded card that holds a section's rows, with a hairline between consecutive rows.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget* parent = nullptr);

    // Appends a row (any widget; usually a SettingsRow).
    void addRow(QWidget* row);
    QVBoxLayout* rowStack() const { return _rowStack; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* _rowStack;
};

} // namespace dorvelle
