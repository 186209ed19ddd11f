#include "common/AppContext.h"
