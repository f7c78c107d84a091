/*
 * Keeps the process's accessibility backend in one function-local slot, reached through the three
 * free functions below. Implements the settable test backend, whose setters share one
 * member-pointer helper.
 */
#include "Platform/AccessibilitySettings.h"

#include <utility>

#include "Platform/ObservedBackendSlot.h"

namespace brevanto::accessibility {

namespace {

ObservedBackendSlot<AccessibilitySettings, DesktopAccessibilitySettings, AccessibilityChanges>& accessibilitySlot() {
    static ObservedBackendSlot<AccessibilitySettings, DesktopAccessibilitySettings, AccessibilityChanges> slot;
    return slot;
}

}  // namespace

void SettableAccessibilitySettings::set(bool Options::*option, bool on) {
    // Setting an option to its current value emits nothing, so listeners hear only real changes.
    if (options_.*option == on) return;
    options_.*option = on;
    emit changed();
}

// Each setter names its own field through a pointer to member.
void SettableAccessibilitySettings::setReduceMotion(bool on) { set(&Options::reduceMotion, on); }
void SettableAccessibilitySettings::setReduceTransparency(bool on) { set(&Options::reduceTransparency, on); }
void SettableAccessibilitySettings::setIncreasedContrast(bool on) { set(&Options::increasedContrast, on); }

std::shared_ptr<AccessibilitySettings> currentAccessibilitySettings() { return accessibilitySlot().get(); }

void installAccessibilitySettings(std::shared_ptr<AccessibilitySettings> backend) {
    accessibilitySlot().install(std::move(backend));
}

AccessibilityChanges* accessibilityChanges() { return accessibilitySlot().changes(); }

}  // namespace brevanto::accessibility
