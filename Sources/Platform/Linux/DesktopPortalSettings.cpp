/*
 * Reads appearance and accessibility settings from the desktop portal and feeds them to the
 * application's Appearance and AccessibilitySettings, with desktop defaults for whatever the
 * portal leaves unset. start subscribes to SettingChanged, sends one ReadAll over three
 * namespaces, and races the reply against a deadline on the injected clock. Whichever ends first
 * calls finishRead, which moves state_ out of waiting and emits stateChanged. apply folds each
 * namespace, key and value into Values and emits changed only on a difference. The two wrapper
 * classes forward the changed signals of both the portal and their fallback and read the values
 * live.
 */
#include "Platform/Linux/DesktopPortalSettings.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include "Platform/Foundation/Log.h"

namespace brevanto {

namespace {

using SettingsTree = QMap<QString, QVariantMap>;

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kAccessibility = QStringLiteral("org.gnome.desktop.a11y.interface");

// A setting's value without the variant wrappers the portal puts around it
// (its older Read answers a variant holding a variant).
QVariant unwrapped(QVariant value) {
    // Peels at most four QDBusVariant layers; anything nested deeper stays wrapped and fails the
    // type checks below.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

std::optional<unsigned> asUnsigned(const QVariant& value) {
    bool ok = false;
    const unsigned n = value.toUInt(&ok);
    // Only D-Bus integers count: a string such as "1", which toUInt would convert, is still
    // rejected.
    if (!ok || (value.metaType() != QMetaType::fromType<uint>() && value.metaType() != QMetaType::fromType<int>())) {
        return std::nullopt;
    }
    return n;
}

std::optional<bool> asBool(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return value.toBool();
}

}  // namespace

std::optional<bool> DesktopPortalSettings::Values::increasedContrast() const {
    // Either flag being true wins. The answer is false only when at least one flag is known and
    // neither is true, and unknown when the portal gave neither.
    if (higherContrast.value_or(false) || highContrast.value_or(false)) return true;
    if (higherContrast || highContrast) return false;
    return std::nullopt;
}

std::optional<bool> DesktopPortalSettings::Values::reduceMotion() const {
    // Inverted: animations off means reduce motion, and an unknown animations setting stays
    // unknown so the fallback decides.
    if (!animations) return std::nullopt;
    return !*animations;
}

DesktopPortalSettings::DesktopPortalSettings(QDBusConnection connection, std::shared_ptr<MonotonicClock> clock,
                                             Duration timeout, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), clock_(std::move(clock)), timeout_(timeout) {}

DesktopPortalSettings::~DesktopPortalSettings() { timeoutTask_.cancel(); }

void DesktopPortalSettings::start() {
    // Only the first call does anything; a later start, even after the read has ended, returns at
    // once.
    if (state_ != State::idle) return;
    state_ = State::waiting;
    // Without a bus the read ends at once as unanswered, and no signal subscription is made.
    if (!connection_.isConnected()) {
        finishRead(State::unanswered);
        return;
    }
    // Changes first, so none falls between the read and the subscription.
    connection_.connect(QString::fromLatin1(service), QString::fromLatin1(objectPath), QString::fromLatin1(interface),
                        QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                  QString::fromLatin1(interface), QStringLiteral("ReadAll"));
    message << QStringList{kAppearance, kInterface, kAccessibility};
    // Example: a 250 ms time-out gives 250; a sub-millisecond one rounds to 0 and is raised to 1
    // ms, so the call always gets a positive time-out.
    const int timeoutMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(timeout_).count());
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, std::max(1, timeoutMs)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (state_ != State::waiting) return;  // given up already
        const QDBusMessage reply = w->reply();
        // An error reply, or a reply with no arguments, ends the read as unanswered; the change
        // subscription stays in place.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            finishRead(State::unanswered);
            return;
        }
        const auto tree = qdbus_cast<SettingsTree>(reply.arguments().constFirst());
        for (auto ns = tree.cbegin(); ns != tree.cend(); ++ns) {
            for (auto key = ns.value().cbegin(); key != ns.value().cend(); ++key) {
                // Each key is applied on its own, so unknown keys are skipped and changed may be
                // emitted once for each value that differs.
                apply(ns.key(), key.key(), key.value());
            }
        }
        finishRead(State::answered);
    });
    // The time-out runs on the injected clock, so tests move it by hand.
    const Instant deadline = clock_->now() + timeout_;
    // The task holds a QPointer and its own reference to the clock, so it can tell when the object
    // is gone while the clock stays usable.
    timeoutTask_ = spawn(this, [self = QPointer<DesktopPortalSettings>(this), clock = clock_,
                                deadline](CancellationToken token) -> QCoro::Task<void> {
        const bool reached = co_await sleepUntil(deadline, *clock, token);
        // It finishes the read only if the reply has not done so already; finishRead and the
        // destructor also cancel it.
        if (reached && self != nullptr && self->state_ == State::waiting) self->finishRead(State::unanswered);
    });
}

void DesktopPortalSettings::finishRead(State state) {
    state_ = state;
    timeoutTask_.cancel();
    if (state == State::unanswered) {
        Log::category("appearance").notice("No answer from the desktop portal's settings; keeping the desktop defaults");
    }
    emit stateChanged();
}

void DesktopPortalSettings::apply(const QString& ns, const QString& key, const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    Values next = values_;
    if (ns == kAppearance && key == QLatin1String("color-scheme")) {
        const auto scheme = asUnsigned(value);
        // The scheme is reset first. 1 makes it dark and 2 light; any other value, including 0 or
        // a non-integer, leaves it unknown.
        next.dark.reset();
        if (scheme == 1u) next.dark = true;
        if (scheme == 2u) next.dark = false;
    } else if (ns == kAppearance && key == QLatin1String("contrast")) {
        const auto contrast = asUnsigned(value);
        // Only contrast value 1 means higher contrast; any other integer means not, and a
        // non-integer means unknown.
        next.higherContrast = contrast ? std::optional<bool>(*contrast == 1u) : std::optional<bool>();
    } else if (ns == kInterface && key == QLatin1String("enable-animations")) {
        next.animations = asBool(value);
    } else if (ns == kAccessibility && key == QLatin1String("high-contrast")) {
        next.highContrast = asBool(value);
    } else {
        return;
    }
    // Unchanged values, like keys outside the four handled, emit nothing.
    if (next == values_) return;
    values_ = next;
    emit changed();
}

void DesktopPortalSettings::onSettingChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    // SettingChanged carries a namespace, a key and a value; a message of any other shape is
    // ignored.
    if (args.size() != 3) return;
    apply(args[0].toString(), args[1].toString(), args[2]);
}

PortalAppearance::PortalAppearance(std::shared_ptr<DesktopPortalSettings> portal,
                                   std::shared_ptr<appearance::Appearance> fallback)
    : portal_(std::move(portal)), fallback_(std::move(fallback)) {
    connect(portal_.get(), &DesktopPortalSettings::changed, this, &Appearance::changed);
    connect(fallback_.get(), &Appearance::changed, this, &Appearance::changed);
}

// Asked on every paint: the fallback (a copy of the application's palette) only when the portal said nothing.
bool PortalAppearance::isDark() const {
    const std::optional<bool> dark = portal_->values().dark;
    return dark ? *dark : fallback_->isDark();
}

std::optional<QColor> PortalAppearance::accentColor() const { return fallback_->accentColor(); }

PortalAccessibilitySettings::PortalAccessibilitySettings(std::shared_ptr<DesktopPortalSettings> portal,
                                                         std::shared_ptr<accessibility::AccessibilitySettings> fallback)
    : portal_(std::move(portal)), fallback_(std::move(fallback)) {
    connect(portal_.get(), &DesktopPortalSettings::changed, this, &AccessibilitySettings::changed);
    connect(fallback_.get(), &AccessibilitySettings::changed, this, &AccessibilitySettings::changed);
}

bool PortalAccessibilitySettings::reduceMotion() const {
    return portal_->values().reduceMotion().value_or(fallback_->reduceMotion());
}

bool PortalAccessibilitySettings::reduceTransparency() const { return fallback_->reduceTransparency(); }

bool PortalAccessibilitySettings::increasedContrast() const {
    return portal_->values().increasedContrast().value_or(fallback_->increasedContrast());
}

std::shared_ptr<DesktopPortalSettings> installDesktopPortalSettings(QDBusConnection connection) {
    auto portal = std::make_shared<DesktopPortalSettings>(std::move(connection),
                                                          std::make_shared<SystemSuspendingClock>());
    appearance::installAppearance(
        std::make_shared<PortalAppearance>(portal, std::make_shared<appearance::DesktopAppearance>()));
    accessibility::installAccessibilitySettings(std::make_shared<PortalAccessibilitySettings>(
        portal, std::make_shared<accessibility::DesktopAccessibilitySettings>()));
    // Started only after both wrappers are built and connected, so every changed signal from the
    // read reaches them.
    portal->start();
    return portal;
}

}  // namespace brevanto
