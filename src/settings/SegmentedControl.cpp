/*
 * Builds a row of checkable tool buttons in an exclusive QButtonGroup whose ids are the segment
 * indexes. Selecting in code checks a button directly. segmentSelected comes only from the group's
 * idClicked, which a programmatic setChecked does not raise.
 */
#include "SegmentedControl.h"

#include "Typography.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace dorvelle {

SegmentedControl::SegmentedControl(const QStringList& labels, int selected, QWidget* parent)
    : QWidget(parent)
    , _group(new QButtonGroup(this)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    _group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton;
        button->setText(labels[i]);
        button->setFont(uiFont(13));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(64);
        _group->addButton(button, i);
        line->addWidget(button);
    }
    setSelectedSegment(selected);
    connect(_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT segmentSelected(id); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::setSelectedSegment(int index) {
    // A negative index checks the first segment. An index past the end matches no button and
    // leaves the current selection as it is.
    if (auto* button = _group->button(index < 0 ? 0 : index)) {
        button->setChecked(true);
    }
}

} // namespace dorvelle
