#pragma once

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

namespace dorvelle {

// A row of labelled segments, exactly one selected. segmentSelected fires when the user picks
// another segment, not when code selects one.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QStringList& labels, int selected, QWidget* parent = nullptr);

    int selectedSegment() const { return _group->checkedId(); }
    void setSelectedSegment(int index);
    // The segment's button, for keyboard focus and tests.
    QAbstractButton* segment(int index) const { return _group->button(index); }
    int count() const { return static_cast<int>(_group->buttons().size()); }

Q_SIGNALS:
    void segmentSelected(int index);

private:
    QButtonGroup* _group;
};

} // namespace dorvelle
