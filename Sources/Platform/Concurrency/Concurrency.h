#pragma once
// The concurrency runtime in one include: thread contexts and the main-thread
// assertion, spawn and the actor hop, actors, cancellation and sleeps, the
// first-wins guard, background work.
//
// g++ 12 destroys twice a temporary with a non-trivial destructor written in a
// co_await full-expression (an owning lambda, a braced aggregate `f(Agg{..})`
// or `f({..})`), so name owning lambdas and aggregates on a line before the
// co_await; the helpers that take a callable check it (AwaitedBody.h).
#include "Platform/Concurrency/Actor.h"
#include "Platform/Concurrency/Background.h"
#include "Platform/Concurrency/Cancellation.h"
#include "Platform/Concurrency/FirstWinsGuard.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Concurrency/ThreadContext.h"
