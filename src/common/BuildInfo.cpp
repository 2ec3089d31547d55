#include "common/BuildInfo.h"
