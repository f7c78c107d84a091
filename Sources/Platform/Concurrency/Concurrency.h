#pragma once
// The concurrency runtime in one include: thread contexts and the main-thread
// assertion, spawn and the actor hop, actors, cancellation and sleeps, the
// first-wins guard, background work.
#include "Platform/Concurrency/Actor.h"
#include "Platform/Concurrency/Background.h"
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"
