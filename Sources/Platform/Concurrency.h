#pragma once
// The concurrency runtime in one include: thread contexts and the main-thread
// assertion, spawn and the actor hop, actors, cancellation and sleeps, the
// first-wins guard, background work, and the platform error type.
#include "Platform/Actor.h"
#include "Platform/Background.h"
#include "Platform/Cancellation.h"
#include "Platform/FirstWinsGuard.h"
#include "Platform/PlatformError.h"
#include "Platform/Tasks.h"
#include "Platform/ThreadContext.h"
