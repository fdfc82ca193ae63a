#pragma once

// Everything a settings pane is built from, in one include:
//   PaneStack        title, introduction, sections (header + SettingsCard + footnotes)
//   SettingsCard     the rounded card of rows, hairlines between rows
//   SettingsRow      tile + title/description + control (+ tooltip on the control)
//   SymbolTile       coloured tile with a white symbol; RowGlyphTile is the row's 22-pt one
//   ContrastToggle   on/off switch; connect changed(bool)
//   makePopup        pop-up of titles; connect QComboBox::activated(int)
//   SegmentedControl connect segmentSelected(int)
//   Stepper          integer stepper driven by a StepperBinding (limits, step, format, onChange)
//   makeButton       push button; connect clicked
//   makeFootnote     grey (or red) wrapping text
//   AccentSwatchRow  the dropdown accent chooser
// Controls are wired with Qt signals: each control calls its own lambda, which replaces a
// table of control → callback per kind of control.

#include "AccentSwatchRow.h"
#include "ContrastToggle.h"
#include "PaneStack.h"
#include "Popup.h"
#include "SegmentedControl.h"
#include "SettingsButton.h"
#include "SettingsCard.h"
#include "SettingsColors.h"
#include "SettingsMetrics.h"
#include "SettingsRow.h"
#include "Stepper.h"
#include "StepperBinding.h"
#include "SymbolTile.h"
#include "Typography.h"
#include "WrappedHeightLabel.h"
