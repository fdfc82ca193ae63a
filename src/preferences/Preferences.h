#pragma once

#include "GlucoseUnit.h"
#include "PreferencesStore.h"

#include <QLatin1String>
#include <QStringView>

#include <array>
#include <optional>
#include <type_traits>

namespace dorvelle {

// How the menu-bar readout is tinted by the target range.
enum class MenuBarColorMode { all, numberOnly, arrowOnly, mono };
inline constexpr std::array<MenuBarColorMode, 4> allMenuBarColorModes{
    MenuBarColorMode::all, MenuBarColorMode::numberOnly, MenuBarColorMode::arrowOnly,
    MenuBarColorMode::mono};
std::optional<MenuBarColorMode> menuBarColorModeFromRawValue(QStringView name);
QString rawValue(MenuBarColorMode mode);

// The accent colour of the dropdown panel.
enum class DropdownAccent { blue, teal, indigo, pink, green, graphite, system };
inline constexpr std::array<DropdownAccent, 7> allDropdownAccents{
    DropdownAccent::blue,  DropdownAccent::teal,     DropdownAccent::indigo, DropdownAccent::pink,
    DropdownAccent::green, DropdownAccent::graphite, DropdownAccent::system};
std::optional<DropdownAccent> dropdownAccentFromRawValue(QStringView name);
QString rawValue(DropdownAccent accent);

// Enumerations are stored by their case name. Specialise this for another enum to make it
// usable as a PreferenceKey.
template <typename T>
struct PreferenceEnumNames;

template <>
struct PreferenceEnumNames<GlucoseUnit> {
    static std::optional<GlucoseUnit> fromRawValue(QStringView name) {
        return glucoseUnitFromRawValue(name);
    }
    static QString toRawValue(GlucoseUnit unit) { return rawValue(unit); }
};
template <>
struct PreferenceEnumNames<MenuBarColorMode> {
    static std::optional<MenuBarColorMode> fromRawValue(QStringView name) {
        return menuBarColorModeFromRawValue(name);
    }
    static QString toRawValue(MenuBarColorMode mode) { return rawValue(mode); }
};
template <>
struct PreferenceEnumNames<DropdownAccent> {
    static std::optional<DropdownAccent> fromRawValue(QStringView name) {
        return dropdownAccentFromRawValue(name);
    }
    static QString toRawValue(DropdownAccent accent) { return rawValue(accent); }
};

// One setting: its key, its stored type (T) and its default. Reading never fails: a missing
// key, a value of another type or an unknown enumeration name gives the default, and nothing
// is clamped. The stored value is left alone until the setting is written again.
template <typename T>
struct PreferenceKey {
    QLatin1String name;
    T defaultValue;

    T read(const PreferencesStore& store) const {
        const QString key = name;
        std::optional<T> stored;
        if constexpr (std::is_same_v<T, bool>) {
            stored = store.boolean(key);
        } else if constexpr (std::is_same_v<T, qint64>) {
            stored = store.integer(key);
        } else if constexpr (std::is_same_v<T, double>) {
            stored = store.real(key);
        } else {
            static_assert(std::is_enum_v<T>, "PreferenceKey holds bool, qint64, double or an enum");
            if (const auto text = store.string(key)) {
                stored = PreferenceEnumNames<T>::fromRawValue(*text);
            }
        }
        return stored.value_or(defaultValue);
    }

    void write(PreferencesStore& store, T value) const {
        if constexpr (std::is_enum_v<T>) {
            store.set(QString(name), PreferenceValue{PreferenceEnumNames<T>::toRawValue(value)});
        } else {
            store.set(QString(name), PreferenceValue{value});
        }
    }
};

// A record kept as a JSON document under one key. Absent until first written.
struct PreferenceRecordKey {
    QLatin1String name;

    std::optional<QByteArray> read(const PreferencesStore& store) const {
        return store.data(QString(name));
    }
    void write(PreferencesStore& store, const QByteArray& json) const {
        store.set(QString(name), PreferenceValue{json});
    }
    void remove(PreferencesStore& store) const { store.remove(QString(name)); }
};

// Every key the controller and the application own, in one place.
namespace Preferences {
inline constexpr PreferenceKey<GlucoseUnit> unit{QLatin1String("display.unit"), GlucoseUnit::mgdl};
inline constexpr PreferenceKey<qint64> lowThresholdMgdl{QLatin1String("range.lowMgdl"), 70};
inline constexpr PreferenceKey<qint64> highThresholdMgdl{QLatin1String("range.highMgdl"), 180};
inline constexpr PreferenceKey<qint64> pollIntervalSeconds{QLatin1String("poll.intervalSeconds"),
                                                           30};
inline constexpr PreferenceKey<MenuBarColorMode> menuBarColorMode{
    QLatin1String("menubar.colorMode"), MenuBarColorMode::all};
inline constexpr PreferenceKey<DropdownAccent> dropdownAccent{
    QLatin1String("menubar.dropdownAccent"), DropdownAccent::blue};
inline constexpr PreferenceKey<double> menuBarFontSize{QLatin1String("menubar.fontSize"), 16.0};
inline constexpr PreferenceKey<bool> showDelta{QLatin1String("display.showDelta"), true};
inline constexpr PreferenceKey<bool> showTrendArrow{QLatin1String("menubar.showArrow"), true};
inline constexpr PreferenceKey<bool> showMiniGraph{QLatin1String("menubar.showMiniGraph"), false};
inline constexpr PreferenceKey<qint64> graphHours{QLatin1String("graph.hours"), 3};

inline constexpr PreferenceRecordKey alertState{QLatin1String("alerts.state")};
inline constexpr PreferenceRecordKey latestReading{QLatin1String("intent.latestReading")};

inline constexpr PreferenceKey<bool> focusTipShown{QLatin1String("alerts.focusTipShown"), false};
inline constexpr PreferenceKey<bool> sidebarIconsUseAccent{
    QLatin1String("settings.sidebarIconsUseAccent"), false};

// Owned by the credentials store: the account name as text, the region by its raw value.
inline constexpr QLatin1String accountName{"dexcom.account"};
inline constexpr QLatin1String region{"dexcom.region"};
} // namespace Preferences

// The controller's persisted settings as loaded at start.
struct ControllerSettings {
    GlucoseUnit unit = Preferences::unit.defaultValue;
    qint64 lowThresholdMgdl = Preferences::lowThresholdMgdl.defaultValue;
    qint64 highThresholdMgdl = Preferences::highThresholdMgdl.defaultValue;
    qint64 pollIntervalSeconds = Preferences::pollIntervalSeconds.defaultValue;
    MenuBarColorMode menuBarColorMode = Preferences::menuBarColorMode.defaultValue;
    DropdownAccent dropdownAccent = Preferences::dropdownAccent.defaultValue;
    double menuBarFontSize = Preferences::menuBarFontSize.defaultValue;
    bool showDelta = Preferences::showDelta.defaultValue;
    bool showTrendArrow = Preferences::showTrendArrow.defaultValue;
    bool showMiniGraph = Preferences::showMiniGraph.defaultValue;
    qint64 graphHours = Preferences::graphHours.defaultValue;

    static ControllerSettings load(const PreferencesStore& store);

    bool operator==(const ControllerSettings&) const = default;
};

} // namespace dorvelle
