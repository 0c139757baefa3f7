#pragma once

// A platform header that leans on a higher layer: the layer check must reject it.
#include "core/app_logger.h"
