/*
 * Holds the dropdown panel as one widget that is rebuilt whole whenever its content changes. Each
 * rebuild stacks, inside a fresh body widget, the header, an optional snooze banner, one main card
 * chosen by the model's kind, an optional time-in-range card and the footer. Content comes either
 * straight from setContent or, after followController, from the controller. In that mode the
 * controller's signals queue a single coalesced rebuild through _rebuildPending. The panel paints
 * its background and the shadows that spill outside child views, and its actions reach the
 * controller through a guarded pointer.
 */
#include "DropdownContentView.h"

#include "DropdownCards.h"
#include "DropdownFooter.h"
#include "DropdownReadingCard.h"
#include "GlucoseController.h"

#include <QEvent>
#include <QPainter>
#include <QShortcut>

namespace dorvelle {

namespace {

// The width every child view gets: the panel minus padding on both sides.
constexpr double contentWidth = DropdownContentView::panelWidth - 2 * DropdownContentView::padding;

// Called only for the reading kind; it dereferences the model's reading without checking.
DropdownReadingCard readingCardFor(const DropdownContent& content) {
    DropdownReadingCard card;
    card.reading = *content.model.reading;
    card.status = content.model.status;
    card.unit = content.unit;
    card.mode = content.mode;
    card.accent = content.accent;
    card.now = content.now;
    card.graphReadings = content.graphReadings;
    card.graphHours = content.graphHours;
    card.range = content.range;
    card.errorText = content.model.failureText;
    card.deltaText = content.deltaText;
    card.timeZone = content.timeZone;
    return card;
}

} // namespace

DropdownContentView::DropdownContentView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dropdownContent"));
    // Ctrl+Q works anywhere in the panel's window and does nothing while no onQuit is set.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::WindowShortcut);
    connect(quit, &QShortcut::activated, this, [this] {
        if (_actions.onQuit) {
            _actions.onQuit();
        }
    });
    // The first build uses default content, which shows the loading card.
    rebuild();
}

void DropdownContentView::setContent(DropdownContent content, DropdownActions actions) {
    _content = std::move(content);
    _actions = std::move(actions);
    // Rebuilds immediately, unlike the queued rebuild that controller signals trigger.
    rebuild();
}

void DropdownContentView::setThemeColors(const ThemeColors& colors) {
    // Once colours are set by hand, palette changes no longer trigger rebuilds; see changeEvent.
    _themeByHand = colors;
    rebuild();
}

PanelColors DropdownContentView::panelColors() const {
    const ThemeColors theme = _themeByHand ? *_themeByHand : ThemeColors::fromPalette(palette());
    return PanelColors::from(theme, _content.accent);
}

void DropdownContentView::followController(GlucoseController& controller, DropdownHostActions host,
                                           const QTimeZone& timeZone) {
    if (_controller) {
        // Only this view's connections to the old controller are removed.
        disconnect(_controller, nullptr, this, nullptr);
    }
    _controller = &controller;
    _host = std::move(host);
    _timeZone = timeZone;
    // Every property the panel reads. Several change together after a refresh, so the rebuild
    // waits for the event loop: one rebuild for all of them, and never while a click that
    // caused the change is still being handled by a button the rebuild replaces.
    const auto later = [this] { scheduleRebuildFromController(); };
    connect(&controller, &GlucoseController::stateChanged, this, later);
    connect(&controller, &GlucoseController::unitChanged, this, later);
    connect(&controller, &GlucoseController::lowThresholdMgdlChanged, this, later);
    connect(&controller, &GlucoseController::highThresholdMgdlChanged, this, later);
    connect(&controller, &GlucoseController::menuBarColorModeChanged, this, later);
    connect(&controller, &GlucoseController::dropdownAccentChanged, this, later);
    connect(&controller, &GlucoseController::historyChanged, this, later);
    connect(&controller, &GlucoseController::graphHoursChanged, this, later);
    connect(&controller, &GlucoseController::showDeltaChanged, this, later);
    connect(&controller, &GlucoseController::accountChanged, this, later);
    connect(&controller, &GlucoseController::alertConfigChanged, this, later);
    connect(&controller, &GlucoseController::alertStateChanged, this, later);
    // Builds once right away so the panel reflects the new controller without waiting for a
    // signal.
    rebuildFromController();
}

void DropdownContentView::scheduleRebuildFromController() {
    if (_rebuildPending) {
        return;
    }
    _rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct rebuildFromController, from showEvent or a palette change, clears the flag
            // first. The queued call then becomes a no-op rather than a second rebuild.
            if (_rebuildPending) {
                rebuildFromController();
            }
        },
        Qt::QueuedConnection);
}

DropdownActions DropdownContentView::controllerActions() {
    DropdownActions actions;
    // A QPointer lets the actions outlive the controller; each one checks it before use.
    const QPointer<GlucoseController> controller = _controller;
    actions.onRefresh = [controller] {
        // On the next turn of the event loop, after the click has been handled.
        QMetaObject::invokeMethod(
            controller,
            [controller] {
                if (controller) {
                    controller->refresh();
                }
            },
            Qt::QueuedConnection);
    };
    // The host's callbacks pass through unchanged and may be empty.
    actions.onSettings = _host.onSettings;
    actions.onSnooze = [controller](qint64 minutes) {
        if (controller) {
            controller->snooze(minutes);
        }
    };
    actions.onEndSnooze = [controller] {
        if (controller) {
            controller->endSnooze();
        }
    };
    actions.onQuit = _host.onQuit;
    return actions;
}

void DropdownContentView::rebuildFromController() {
    // Cleared before the controller check so a later signal can schedule again.
    _rebuildPending = false;
    if (!_controller) {
        return;
    }
    const ThemeColors theme = _themeByHand ? *_themeByHand : ThemeColors::fromPalette(palette());
    DropdownContent content = dropdownContent(
        *_controller, _controller->now(), theme.resolve(_controller->dropdownAccent()), _timeZone);
    setContent(std::move(content), controllerActions());
}

void DropdownContentView::rebuild() {
    if (_body != nullptr) {
        // Possibly called from inside a handler of one of its buttons: hide and detach now,
        // delete once that handler has returned.
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _body = new QWidget(this);
    // Cleared so paintEvent never reads views belonging to the detached body.
    _header = nullptr;
    _snoozeBanner = nullptr;
    _mainCard = nullptr;
    _timeInRangeCard = nullptr;
    _footer = nullptr;

    const PanelColors colors = panelColors();
    const DropdownContent& c = _content;
    double y = padding;
    // Each view is placed at the left padding and pushes y down by its height plus spacing.
    const auto place = [&](QWidget* widget) {
        widget->move(static_cast<int>(padding), static_cast<int>(y));
        y += widget->height() + spacing;
    };

    _header = new DropdownHeaderView(colors, contentWidth, _body);
    _header->setObjectName(QStringLiteral("header"));
    place(_header);

    // The banner exists only while a snooze lies in the future.
    if (c.snoozedUntil) {
        _snoozeBanner = new DropdownSnoozeBannerView(*c.snoozedUntil, c.timeZone, colors,
                                                     _actions.onEndSnooze, contentWidth, _body);
        _snoozeBanner->setObjectName(QStringLiteral("snoozeBanner"));
        place(_snoozeBanner);
    }

    switch (c.model.kind) {
    case DropdownModel::Kind::reading:
        _mainCard = new DropdownReadingCardView(readingCardFor(c), colors, contentWidth, _body);
        _mainCard->setObjectName(QStringLiteral("readingCard"));
        break;
    case DropdownModel::Kind::error:
        _mainCard = new DropdownErrorCardView(c.model.failureText.value_or(QString()), colors,
                                              contentWidth, _body);
        _mainCard->setObjectName(QStringLiteral("errorCard"));
        break;
    case DropdownModel::Kind::signedOut:
        _mainCard = new DropdownSignedOutCardView(colors, _actions.onSettings, contentWidth, _body);
        _mainCard->setObjectName(QStringLiteral("signedOutCard"));
        break;
    case DropdownModel::Kind::loading:
        _mainCard = new DropdownLoadingCardView(colors, contentWidth, _body);
        _mainCard->setObjectName(QStringLiteral("loadingCard"));
        break;
    }
    place(_mainCard);

    // Time-in-range stats only accompany a reading card.
    if (c.model.kind == DropdownModel::Kind::reading && c.tirStats) {
        _timeInRangeCard =
            new DropdownTimeInRangeCardView(*c.tirStats, c.unit, colors, contentWidth, _body);
        _timeInRangeCard->setObjectName(QStringLiteral("timeInRangeCard"));
        place(_timeInRangeCard);
    }

    const DropdownFooter footer{c.accent, c.refreshDisabled,
                                c.alertsEnabled && !c.snoozedUntil.has_value()};
    _footer = new DropdownFooterView(footer, _actions, colors, contentWidth, _body);
    _footer->setObjectName(QStringLiteral("footer"));
    place(_footer);

    // Removes the spacing added after the footer and adds bottom padding. With padding p and
    // spacing s, views of heights a and b give p + a + s + b + p, rounded up.
    const int total = static_cast<int>(std::ceil(y - spacing + padding));
    setFixedSize(panelWidth, total);
    _body->setGeometry(0, 0, panelWidth, total);
    _body->show();
    update();
}

void DropdownContentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PanelColors colors = panelColors();
    const QRectF all(rect());
    // The solid background comes first. The accent wash then fades diagonally from 10% opacity at
    // the top left, through 2.5% at the middle, to clear at the bottom right.
    p.fillRect(all, colors.windowBackground);
    QLinearGradient wash(all.topLeft(), all.bottomRight());
    wash.setColorAt(0, withOpacity(colors.accent, 0.10));
    wash.setColorAt(0.5, withOpacity(colors.accent, 0.025));
    wash.setColorAt(1, withOpacity(colors.accent, 0));
    p.fillRect(all, wash);

    // Shadows fall outside the views that cast them, so the panel draws them underneath.
    if (_header != nullptr) {
        SoftShadow tile = _header->tileShadow();
        // The tile shadow is reported in header coordinates and moved into panel coordinates here.
        tile.rect.translate(_header->pos());
        paintSoftShadow(p, tile);
    }
    // Only the reading card casts a shadow.
    if (_mainCard != nullptr && _content.model.kind == DropdownModel::Kind::reading) {
        paintSoftShadow(p, cardShadow(QRectF(_mainCard->geometry()), colors.accent));
    }
}

void DropdownContentView::changeEvent(QEvent* event) {
    // Rebuilding with the controller also refreshes the content, not just the colours.
    if (event->type() == QEvent::PaletteChange && !_themeByHand) {
        if (_controller) {
            rebuildFromController();
        } else {
            rebuild();
        }
    }
    QWidget::changeEvent(event);
}

void DropdownContentView::showEvent(QShowEvent* event) {
    // The ages and the snooze banner are as fresh as the moment the panel opens.
    if (_controller) {
        // Without a controller the panel keeps whatever content was last set.
        rebuildFromController();
    }
    QWidget::showEvent(event);
}

} // namespace dorvelle
