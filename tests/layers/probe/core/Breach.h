#pragma once

// The lowest layer reaching up: the include-direction test must refuse this tree.
#include "core/Fine.h"
#include "platform/PreferenceStore.h"
