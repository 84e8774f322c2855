#pragma once
// Shared by the capture tests: the component registered into a private registry file and the
// automation apartment of the test thread (testsupport), and the dynamic loader they look at the
// loaded component with.

#include "componentfixture.h"

#include <QtTest>
#include <dlfcn.h>
