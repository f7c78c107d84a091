#include "Simulated/BuiltInResources.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <mutex>

// The resource is compiled into this static library; naming its initialiser
// here makes the linker keep it (and the macro cannot stand in a namespace).
static void initSimulatedMacResources() { Q_INIT_RESOURCE(simulated_mac); }

namespace brevanto::sim::BuiltIn {

namespace {

void ensureRegistered() {
    static std::once_flag once;
    std::call_once(once, [] { initSimulatedMacResources(); });
}

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString folder(std::string_view kind) { return QStringLiteral(":/simulated-mac/") + qstring(kind); }

std::vector<std::string> names(std::string_view kind) {
    ensureRegistered();
    std::vector<std::string> result;
    const QStringList files = QDir(folder(kind)).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& file : files) result.push_back(file.chopped(5).toStdString());
    return result;
}

std::optional<std::string> text(std::string_view kind, std::string_view name) {
    ensureRegistered();
    // Only plain names: nothing outside the two folders is reachable.
    if (name.empty() || name.find('/') != std::string_view::npos || name.starts_with('.')) return std::nullopt;
    QFile file(folder(kind) + QLatin1Char('/') + qstring(name) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
}

}  // namespace

std::vector<std::string> profileNames() { return names("machines"); }
std::vector<std::string> scenarioNames() { return names("scenarios"); }
std::optional<std::string> profileText(std::string_view name) { return text("machines", name); }
std::optional<std::string> scenarioText(std::string_view name) { return text("scenarios", name); }

}  // namespace brevanto::sim::BuiltIn
