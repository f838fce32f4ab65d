#include "labels/label_state.h"
