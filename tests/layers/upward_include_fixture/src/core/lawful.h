#pragma once

// A core header on the layer below it: allowed.
#include "platform/path_rules.h"
