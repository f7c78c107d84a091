#pragma once
// Observation of an object's fields, one mechanism for all of them.
//
// A Tracked<T> field holds one value of its owner (the engine) and offers three
// accessors: read, assign (replace the whole value) and modify in place (change
// one entry of a map, append to a list). Every field has its own change signal
// that a widget connects to.
//
// An assignment compares the stored value with the new one by the value's
// equality (numbers, strings, records field by field, containers element by
// element; so a NaN never equals itself and always notifies; an object held by
// pointer compares by identity). Fields made with Comparison::always count every
// assignment as a change. In this order it then
//   - when the value differs, tells the registrar the field is about to change,
//   - stores the new value (also an equal one),
//   - runs the field's side effect, if it has one (also for an equal value),
//   - when the value differs, tells the registrar the field has changed and
//     emits the field's signal.
// A side effect that assigns another field, or the same one again, therefore
// nests its own notifications inside the outer ones. Modification in place
// always notifies, whether or not the value changed.
//
// Only the owner writes a Tracked field; an Assignable field may be assigned by
// anyone (the settings and the few values the views write). Everything happens
// on the main thread.
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto {

// The change signal of one field. Made on first use, so a field nobody
// connects to costs no object.
class FieldSignal final : public QObject {
    Q_OBJECT

signals:
    void changed();
};

// The owner's table of who hears of changes. The views connect to the fields'
// signals; tests install a hook that sees every notification, in order.
class ObservationRegistrar {
public:
    enum class Phase { willChange, didChange };
    using Hook = std::function<void(std::string_view field, Phase phase)>;

    void setHook(Hook hook) { hook_ = std::move(hook); }

    void willChange(std::string_view field) const {
        if (hook_) hook_(field, Phase::willChange);
    }
    void didChange(std::string_view field) const {
        if (hook_) hook_(field, Phase::didChange);
    }

private:
    Hook hook_;
};

// How an assignment decides whether it is a change.
enum class Comparison {
    byValue,  // by the value's equality (see FieldEquality)
    always,   // never compared: every assignment is a change
};

// The equality a byValue field uses: the type's own ==, except where the
// identity of a task is what counts.
template <class T>
struct FieldEquality {
    static bool equal(const T& a, const T& b) { return a == b; }
};

template <class T>
struct FieldEquality<std::optional<T>> {
    static bool equal(const std::optional<T>& a, const std::optional<T>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a.has_value() || FieldEquality<T>::equal(*a, *b);
    }
};

// Two handles are the same task when they share its cancellation token.
template <>
struct FieldEquality<TaskHandle> {
    static bool equal(const TaskHandle& a, const TaskHandle& b) { return a.token() == b.token(); }
};

// Where a field lives: its owner, the owner's registrar and the field's name.
template <class Owner>
struct FieldContext {
    Owner* owner;
    const ObservationRegistrar* registrar;
    const char* name;
};

struct TrackedTestAccess;

template <class T, class Owner, Comparison C = Comparison::byValue>
class Tracked {
public:
    // Runs after every assignment and every change in place (a setting's write
    // to storage and whatever else the setting does).
    using SideEffect = void (Owner::*)();

    // The initial value is stored as it is: nobody is notified and no side effect runs.
    Tracked(FieldContext<Owner> context, T initial, SideEffect sideEffect = nullptr)
        : value_(std::move(initial)),
          owner_(context.owner),
          registrar_(context.registrar),
          name_(context.name),
          sideEffect_(sideEffect) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    // Read. The reference stays valid until the field next changes; copy the
    // value to keep it.
    const T& operator()() const { return value_; }

    std::string_view name() const { return name_; }

    // The field's change signal, emitted once per notifying assignment or change in place.
    const FieldSignal* signal() const {
        BREVANTO_ASSERT_MAIN_THREAD();
        if (!signal_) signal_ = std::make_unique<FieldSignal>();
        return signal_.get();
    }

    // Connects `slot` to the field's change signal, in `receiver`'s lifetime.
    template <class Slot>
    QMetaObject::Connection onChange(const QObject* receiver, Slot&& slot) const {
        return QObject::connect(signal(), &FieldSignal::changed, receiver, std::forward<Slot>(slot));
    }

protected:
    // Assign: replace the whole value.
    void assign(T newValue) {
        BREVANTO_ASSERT_MAIN_THREAD();
        bool changed = true;
        if constexpr (C == Comparison::byValue) changed = !FieldEquality<T>::equal(value_, newValue);
        if (changed) registrar_->willChange(name_);
        value_ = std::move(newValue);
        runSideEffect();
        if (changed) announce();
    }

    // Modify in place: `change` receives the stored value to edit. Always notifies.
    template <class Change>
    void modify(Change&& change) {
        BREVANTO_ASSERT_MAIN_THREAD();
        registrar_->willChange(name_);
        std::forward<Change>(change)(value_);
        runSideEffect();
        announce();
    }

private:
    friend Owner;
    friend struct TrackedTestAccess;

    void runSideEffect() {
        if (sideEffect_) (owner_->*sideEffect_)();
    }
    void announce() {
        registrar_->didChange(name_);
        if (signal_) emit signal_->changed();
    }

    T value_;
    Owner* owner_;
    const ObservationRegistrar* registrar_;
    const char* name_;
    SideEffect sideEffect_;
    mutable std::unique_ptr<FieldSignal> signal_;
};

// A field anyone may assign and change in place.
template <class T, class Owner, Comparison C = Comparison::byValue>
class Assignable : public Tracked<T, Owner, C> {
public:
    using Tracked<T, Owner, C>::Tracked;
    using Tracked<T, Owner, C>::assign;
    using Tracked<T, Owner, C>::modify;
};

// Tests write fields that only the owner writes, to exercise observation itself.
struct TrackedTestAccess {
    template <class T, class Owner, Comparison C, class V>
    static void assign(Tracked<T, Owner, C>& field, V&& value) {
        field.assign(std::forward<V>(value));
    }
    template <class T, class Owner, Comparison C, class Change>
    static void modify(Tracked<T, Owner, C>& field, Change&& change) {
        field.modify(std::forward<Change>(change));
    }
};

}  // namespace brevanto
