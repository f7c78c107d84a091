#pragma once
// Every accessibility event of the application while a HeardEvents lives,
// heard in process in place of Qt's bridge to the screen reader (which hears
// none of them meanwhile), each with what the node was as it was sent: its
// class and name, whether it showed, had the keyboard focus and has a value;
// and whether it still lives.
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <map>
#include <vector>

namespace brevanto::test {

struct HeardEvent {
    const QObject* object = nullptr;
    QPointer<QObject> node;  // null once the object is gone
    const QWidget* window = nullptr;  // the widget's window as it was sent, for comparison only
    QAccessible::Event type = QAccessible::InvalidEvent;
    QString what;           // "<class> "<name>""
    bool shown = true;      // the widget showed (a node that is not a widget counts as shown)
    bool focused = false;   // the widget had the keyboard focus
    bool hasValue = false;  // its node has a value interface
    QAccessible::Role role = QAccessible::NoRole;
    QAccessible::State changedStates;  // of a state change

    // A change of what a screen reader reads of the node.
    bool isChange() const {
        return type == QAccessible::NameChanged || type == QAccessible::DescriptionChanged ||
               type == QAccessible::ValueChanged;
    }
    QString describe() const {
        const char* kind = type == QAccessible::NameChanged          ? "name change"
                           : type == QAccessible::DescriptionChanged ? "description change"
                           : type == QAccessible::ValueChanged       ? "value change"
                           : type == QAccessible::StateChanged       ? "state change"
                                                                     : "event";
        return QString::fromLatin1(kind) + QStringLiteral(" of ") + what + (shown ? QString() : QStringLiteral(", hidden")) +
               (focused ? QStringLiteral(", focused") : QString()) + (node.isNull() ? QStringLiteral(", gone") : QString());
    }
};

class HeardEvents {
public:
    HeardEvents() {
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&HeardEvents::record);
    }
    ~HeardEvents() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    const std::vector<HeardEvent>& events() const { return events_; }
    // The changes of what is read (names, descriptions, values).
    std::vector<HeardEvent> changes() const {
        std::vector<HeardEvent> found;
        std::copy_if(events_.begin(), events_.end(), std::back_inserter(found),
                     [](const HeardEvent& e) { return e.isChange(); });
        return found;
    }
    // The changes of what is read, by kind, that `object` sent.
    std::map<QAccessible::Event, int> of(const QObject* object) const {
        std::map<QAccessible::Event, int> counts;
        for (const HeardEvent& e : events_) {
            if (e.object == object && e.isChange()) ++counts[e.type];
        }
        return counts;
    }
    void clear() { events_.clear(); }

    // One line per event, for a failure message.
    static std::string list(const std::vector<HeardEvent>& events) {
        QStringList lines;
        for (const HeardEvent& e : events) lines << e.describe();
        return lines.join(u'\n').toStdString();
    }

private:
    static HeardEvents*& current() {
        static HeardEvents* heard = nullptr;
        return heard;
    }
    static void record(QAccessibleEvent* event) {
        if (current() == nullptr) return;
        HeardEvent e;
        e.object = event->object();
        e.node = const_cast<QObject*>(e.object);
        e.type = event->type();
        const auto* widget = qobject_cast<const QWidget*>(e.object);
        e.shown = widget == nullptr || widget->isVisible();
        e.window = widget != nullptr ? widget->window() : nullptr;
        e.focused = widget != nullptr && QApplication::focusWidget() == widget;
        e.what = e.object != nullptr ? QString::fromLatin1(e.object->metaObject()->className()) : QStringLiteral("?");
        if (QAccessibleInterface* node = event->accessibleInterface()) {
            e.hasValue = node->valueInterface() != nullptr;
            e.role = node->role();
            e.what += QStringLiteral(" \"") + node->text(QAccessible::Name) + u'"';
        }
        if (e.type == QAccessible::StateChanged) {
            e.changedStates = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        }
        current()->events_.push_back(e);
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<HeardEvent> events_;
};

}  // namespace brevanto::test
