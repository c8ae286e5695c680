/*
 * Defines the one UtilState record these subsystem functions share.
 */
#include "engine/util/util_state.h"

UtilState gUtil;
